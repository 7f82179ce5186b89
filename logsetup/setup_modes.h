#pragma once

#include <optional>
#include <string_view>

#include "logsetup/setup_messages.h"

namespace tv::logsetup {

enum class SetupMode { Dialog, Install, Remove };

// "-i" installs and "-r" removes, the whole command line compared ignoring case; anything
// else opens the dialog.
SetupMode ModeOfCommandLine(std::string_view commandLine);

// Switch mode: installs when the publisher is absent (Install) or removes it when present
// (Remove), else does nothing. The message to show, if any (only "write error" can come).
// logsetup then ends with kSwitchExitCode whatever happened.
std::optional<SetupMessage> RunSwitch(SetupMode mode);
constexpr int kSwitchExitCode = 1;

// The dialog's button: removes the publisher when present, else installs it; the message to
// show (a failure, or string + 13 / + 14 after success). The button text is refreshed after.
std::optional<SetupMessage> PressSetupButton();

// Text offset of the button: it offers the opposite of the publisher's present state.
int SetupButtonText();

}  // namespace tv::logsetup
