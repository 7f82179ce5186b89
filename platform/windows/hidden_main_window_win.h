#pragma once

// What the hidden main windows of TvWarden2 and TvSignal2 share: their window class, the
// messages both handle alike (the menu's About and Exit commands, painting) and the About box.
// Internal to the Windows shells.

#include <windows.h>

namespace tv::platform::win {

struct MainWindowResources {
    int icon;
    int smallIcon;
    int menu;
    int aboutDialog;
    int aboutCommand;
    int exitCommand;
};

// OK and cancel end the box with their id.
inline INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                ::EndDialog(dialog, LOWORD(wParam));
                return TRUE;
            }
            break;
        default:
            break;
    }
    return FALSE;
}

// Redraws on resizing, the arrow cursor, the system window colour, the icons and the menu.
inline void RegisterMainWindowClass(HINSTANCE instance, const wchar_t* className, WNDPROC procedure,
                                    const MainWindowResources& resources) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(resources.icon));
    windowClass.hIconSm = ::LoadIconW(instance, MAKEINTRESOURCEW(resources.smallIcon));
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszMenuName = MAKEINTRESOURCEW(resources.menu);
    windowClass.lpszClassName = className;
    ::RegisterClassExW(&windowClass);
}

// The messages a shell's window procedure leaves to the shared part: WM_COMMAND About (the
// modal box) and Exit (the window is destroyed), WM_PAINT (nothing drawn), and the default
// window procedure for everything else.
inline LRESULT DefaultMainWindowProc(HINSTANCE instance, HWND window, UINT message, WPARAM wParam,
                                     LPARAM lParam, const MainWindowResources& resources) {
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == resources.aboutCommand) {
                ::DialogBoxW(instance, MAKEINTRESOURCEW(resources.aboutDialog), window,
                             AboutDlgProc);
                return 0;
            }
            if (LOWORD(wParam) == resources.exitCommand) {
                ::DestroyWindow(window);
                return 0;
            }
            break;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            ::BeginPaint(window, &paint);
            ::EndPaint(window, &paint);
            return 0;
        }
        default:
            break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace tv::platform::win
