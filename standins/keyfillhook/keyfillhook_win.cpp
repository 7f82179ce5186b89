// The stand-in arms nothing: it only takes the two flags when a job arms it.

#include <windows.h>

#include "keyfillhook.h"

extern "C" {
TV_KEYFILLHOOK_API int dll_bCapital = 0;
TV_KEYFILLHOOK_API int dll_bPasswordField = 0;
}

namespace {

// The control with the keyboard focus in the foreground window's thread, wherever it lives.
HWND FocusedControl() {
    const HWND foreground = ::GetForegroundWindow();
    if (foreground == nullptr) {
        return nullptr;
    }
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(foreground, nullptr), &info)) {
        return nullptr;
    }
    return info.hwndFocus;
}

bool IsPasswordField(HWND control) {
    wchar_t className[16] = {};
    if (control == nullptr || ::GetClassNameW(control, className, 16) == 0 ||
        ::lstrcmpiW(className, L"Edit") != 0) {
        return false;
    }
    return (::GetWindowLongW(control, GWL_STYLE) & ES_PASSWORD) != 0;
}

}  // namespace

extern "C" TV_KEYFILLHOOK_API int SetHook() {
    dll_bPasswordField = IsPasswordField(FocusedControl()) ? 1 : 0;
    dll_bCapital = (::GetKeyState(VK_CAPITAL) & 1) != 0 ? 1 : 0;
    return 1;
}

extern "C" TV_KEYFILLHOOK_API int ReleaseHook() {
    return 1;
}
