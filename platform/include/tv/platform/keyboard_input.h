#pragma once

// Synthetic keyboard input for the window with the focus. Windows: keybd_event and SendInput;
// simulated machine: every event is recorded on the session's desktop with its time
// (`tvmachine desktop keys`).

#include <cstdint>

namespace tv::platform {

inline constexpr uint8_t kVkReturn = 0x0D;
inline constexpr uint8_t kVkShift = 0x10;
inline constexpr uint8_t kVkControl = 0x11;
inline constexpr uint8_t kVkMenu = 0x12;
inline constexpr uint8_t kVkCapital = 0x14;
inline constexpr uint8_t kVkNonConvert = 0x1D;
inline constexpr uint8_t kVkSubtract = 0x6D;

// MapVirtualKeyW(vk, MAPVK_VK_TO_VSC): the scan code of the keyboard layout, 0 for none.
unsigned ScanCodeOf(uint8_t virtualKey);

// keybd_event(vk, ScanCodeOf(vk), up ? KEYEVENTF_KEYUP : 0, 0).
void SendKeyEvent(uint8_t virtualKey, bool up);

// One SendInput call of two inputs: the UTF-16 unit down and up with KEYEVENTF_UNICODE.
bool SendUnicodeCharacter(char16_t unit);

}  // namespace tv::platform
