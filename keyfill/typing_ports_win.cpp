/*
 * Windows ports for the typing engine: the shared ports plus keys through keybd_event, characters
 * through SendInput, keyfillhook's hook and flags, and a message box for password fields.
 */
#include <windows.h>

#include "keyfill/typing_ports.h"
#include "keyfillhook.h"

namespace tv {
namespace {

// Sends the virtual key together with its scan code from MapVirtualKeyW.
void KeyEvent(uint8_t virtualKey, bool up) {
    ::keybd_event(virtualKey, BYTE(::MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)),
                  up ? KEYEVENTF_KEYUP : 0, 0);
}

// Down and up of one UTF-16 unit in a single SendInput call; with KEYEVENTF_UNICODE the unit goes
// in wScan and wVk stays 0.
void UnicodeInput(char16_t unit) {
    INPUT inputs[2] = {};
    for (INPUT& input : inputs) {
        input.type = INPUT_KEYBOARD;
        input.ki.wScan = WORD(unit);
        input.ki.dwFlags = KEYEVENTF_UNICODE;
    }
    inputs[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    ::SendInput(2, inputs, sizeof(INPUT));
}

}  // namespace

const TypingPorts& SystemTypingPorts() {
    // Built once, on first use.
    static const TypingPorts ports = [] {
        TypingPorts p = CommonTypingPorts();
        p.key = KeyEvent;
        p.unicode = UnicodeInput;
        p.setHook = [] { SetHook(); };
        p.releaseHook = [] { ReleaseHook(); };
        p.passwordField = [] { return dll_bPasswordField; };
        p.capital = [] { return dll_bCapital; };
        p.showPassField = [] { ::MessageBoxA(nullptr, kPassFieldText, "", MB_OK); };
        return p;
    }();
    return ports;
}

}  // namespace tv
