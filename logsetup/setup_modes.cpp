/*
 * Maps the command line to a mode and turns the publisher's registry presence into an install or a
 * removal. Each function asks IsPublisherRegistered afresh, so the switches, the button and its
 * text always follow the current state.
 */
#include "logsetup/setup_modes.h"

#include "logsetup/log_publisher.h"
#include "logsetup/publisher_key.h"

namespace tv::logsetup {
namespace {

// "-" and the letter in either case, nothing else.
bool IsSwitch(std::string_view text, char lowerSwitch) {
    // lowerSwitch - 'a' + 'A' gives the capital ('r' becomes 'R'); the whole line must be exactly
    // two characters, so "-i " with a space opens the dialog.
    return text.size() == 2 && text[0] == '-' &&
           (text[1] == lowerSwitch || text[1] == char(lowerSwitch - 'a' + 'A'));
}

}  // namespace

SetupMode ModeOfCommandLine(std::string_view commandLine) {
    if (IsSwitch(commandLine, 'r')) {
        return SetupMode::Remove;
    }
    if (IsSwitch(commandLine, 'i')) {
        return SetupMode::Install;
    }
    return SetupMode::Dialog;
}

std::optional<SetupMessage> RunSwitch(SetupMode mode) {
    const bool present = IsPublisherRegistered() != 0;
    if (mode == SetupMode::Remove && present) {
        // Switches pass withOwner false, so only a write error can come back as a message.
        return RegisterLogPublisher(false, 0).message;
    }
    if (mode == SetupMode::Install && !present) {
        return RegisterLogPublisher(false, 1).message;
    }
    return std::nullopt;
}

std::optional<SetupMessage> PressSetupButton() {
    const int install = IsPublisherRegistered() ? 0 : 1;
    auto outcome = RegisterLogPublisher(true, install);
    // On success a started or stopped notice replaces the outcome's message.
    if (outcome.result == 1) {
        return SetupMessage{install ? kStartedText : kStoppedText, true, platform::kMbOk};
    }
    return outcome.message;
}

int SetupButtonText() {
    return IsPublisherRegistered() ? kStopLoggingText : kStartLoggingText;
}

}  // namespace tv::logsetup
