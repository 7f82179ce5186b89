#pragma once

// The names, texts and rules of pinrelay's dialog that both shells share.

#include <cstdint>
#include <optional>

#include "pinrelay/pin_code.h"
#include "tv/platform/message_box.h"
#include "tv/platform/named_mutex.h"

namespace tv::pinrelay {

constexpr char kInstanceMutexName[] = "vonel.pinrelay";
constexpr char kWindowClass[] = "PinRelay";

// String offsets from the language base.
constexpr int kCaptionText = 10;
constexpr int kGenerateText = 11;
constexpr int kConnectKeyText = 12;
constexpr int kGenerateErrorText = 14;
constexpr int kEnterPinText = 15;
constexpr int kKeyInText = 16;

// Every message box: caption "PinRelay", warning icon, OK button.
constexpr char kMessageCaption[] = "PinRelay";
constexpr unsigned kMessageBoxType = platform::kMbOk | platform::kMbIconWarning;

// The texts that loaded strings may fill: 512 wide characters.
constexpr int kTextChars = 512;

// The session's instance mutex, held for the life of the process, when no pinrelay runs in
// the session yet; nothing for a second instance or when the mutex cannot be made.
std::optional<platform::NamedMutex> ClaimInstance();

// The string offset of a failed generation's message; 0 for a generated code.
int MessageOffset(PinOutcome outcome);

}  // namespace tv::pinrelay
