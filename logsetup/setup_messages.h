#pragma once

#include "tv/platform/message_box.h"

namespace tv::logsetup {

// Offsets of logsetup's strings from the language base (string table ids base + offset).
constexpr int kStartLoggingText = 10;  // button while the publisher is absent
constexpr int kStopLoggingText = 11;   // button while the publisher is present
constexpr int kCaptionText = 12;       // dialog caption and message box title
constexpr int kStartedText = 13;       // after an install from the dialog
constexpr int kStoppedText = 14;       // after a removal from the dialog
constexpr int kDllMissingText = 15;    // Logprov.dll not beside logsetup
constexpr int kNoPermissionText = 16;  // icacls failed
// Not a string of the table: the fixed kWriteErrorText, also shown for a failed wevtutil.exe,
// for which the table has no text of its own.
constexpr int kWriteErrorOffset = 0;

// A message box to show: string base + `textOffset` (or kWriteErrorText) with the caption as
// title, owned by the dialog when `owned`; a write error without owner has an empty title.
struct SetupMessage {
    int textOffset = 0;
    bool owned = false;
    unsigned type = platform::kMbOk;

    bool operator==(const SetupMessage&) const = default;
};

constexpr char kWriteErrorText[] = "write error";

}  // namespace tv::logsetup
