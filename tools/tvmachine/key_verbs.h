#pragma once

// tvmachine's verbs for USB keys: `key` (keys on the machine's port 85, with the device notices
// a key-arrival window gets) and `client` (keys of a session's remote-desktop client, told to
// its client-side peer).

#include "verbs.h"

namespace tv::tvmachine {

int KeyVerb(const Args& args);
int ClientVerb(const Args& args);
void PrintKeyUsage(std::FILE* out);

}  // namespace tv::tvmachine
