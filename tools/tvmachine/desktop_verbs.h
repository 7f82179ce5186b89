#pragma once

// tvmachine's `desktop` verbs: what the programs of a session show (message boxes, windows and
// their controls, the tray, typed keys) and the user's answers and commands.

#include "verbs.h"

namespace tv::tvmachine {

int DesktopVerb(const Args& args);
void PrintDesktopUsage(std::FILE* out);

}  // namespace tv::tvmachine
