#include <windows.h>

#include "tv/platform/keyboard_input.h"

namespace tv::platform {

unsigned ScanCodeOf(uint8_t virtualKey) {
    return ::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
}

void SendKeyEvent(uint8_t virtualKey, bool up) {
    ::keybd_event(virtualKey, BYTE(ScanCodeOf(virtualKey)), up ? KEYEVENTF_KEYUP : 0, 0);
}

bool SendUnicodeCharacter(char16_t unit) {
    INPUT inputs[2] = {};
    for (INPUT& input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wScan = WORD(unit);
        input.ki.dwFlags = KEYEVENTF_UNICODE;
    }
    inputs[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    return ::SendInput(2, inputs, sizeof(INPUT)) == 2;
}

}  // namespace tv::platform
