#pragma once

// Message boxes: MessageBoxW on Windows; on the simulated machine every box is recorded on its
// session's desktop and waits there until it is answered (`tvmachine desktop boxes|answer`).

#include <string>

#include "tv/platform/window_handle.h"

namespace tv::platform {

// The MB_* flags and button ids, with their Win32 values.
inline constexpr unsigned kMbOk = 0x0;
inline constexpr unsigned kMbOkCancel = 0x1;
inline constexpr unsigned kMbAbortRetryIgnore = 0x2;
inline constexpr unsigned kMbYesNoCancel = 0x3;
inline constexpr unsigned kMbYesNo = 0x4;
inline constexpr unsigned kMbRetryCancel = 0x5;
inline constexpr unsigned kMbCancelTryContinue = 0x6;
inline constexpr unsigned kMbButtonsMask = 0xF;
inline constexpr unsigned kMbIconError = 0x10;
inline constexpr unsigned kMbIconQuestion = 0x20;
inline constexpr unsigned kMbIconWarning = 0x30;
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr unsigned kMbIconMask = 0xF0;

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
inline constexpr int kIdTryAgain = 10;
inline constexpr int kIdContinue = 11;

// Shows the box (texts UTF-8) and returns the chosen button's id, or 0 when the box could not be
// shown. A null owner shows it without owner. Unlike MessageBoxW, the simulated box runs no
// nested message loop: the calling thread's timers and posted messages wait until it is
// answered, so a program must not rely on them while a box is up.
int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                   unsigned type);

}  // namespace tv::platform
