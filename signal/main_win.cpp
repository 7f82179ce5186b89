// TvSignal2 on Windows: wWinMain, the hidden main window and the About dialog. The behaviour is
// in SignalWindow; this shell turns window messages into its calls.

#include <windows.h>

#include <wtsapi32.h>

#include <memory>
#include <string>

#include "core/session/session_end.h"
#include "signal/signal_window.h"
#include "signal_resources.h"
#include "wide_text_win.h"

namespace {

HINSTANCE g_instance = nullptr;
HWND g_mainWindow = nullptr;
std::unique_ptr<tv::SignalWindow> g_window;

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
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

LRESULT CALLBACK SignalWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // Recorded before the reader can run: it posts WM_CLOSE here.
            g_mainWindow = window;
            if (!g_window->OnCreate()) {
                return -1;
            }
            ::WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION);
            return 0;
        case WM_WTSSESSION_CHANGE:
            if (tv::EndsOnSessionChange(uint32_t(wParam))) {
                ::DestroyWindow(window);
            }
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDM_SIGNAL_ABOUT) {
                ::DialogBoxW(g_instance, MAKEINTRESOURCEW(IDD_SIGNAL_ABOUT), window, AboutDlgProc);
                return 0;
            }
            if (LOWORD(wParam) == IDM_SIGNAL_EXIT) {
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
        case WM_DESTROY:
            ::WTSUnRegisterSessionNotification(window);
            g_window->OnDestroy();
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    auto instanceMutex = tv::PrepareSignalStart();
    if (!instanceMutex) {
        return 0;
    }
    g_instance = instance;
    g_window =
        std::make_unique<tv::SignalWindow>(std::move(*instanceMutex), tv::SignalTimings{},
                                           [] { ::PostMessageW(g_mainWindow, WM_CLOSE, 0, 0); });

    const std::wstring className = tv::platform::win::Wide(tv::kSignalWindowClass);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = SignalWndProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_SIGNAL));
    windowClass.hIconSm = ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_SIGNAL_SMALL));
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszMenuName = MAKEINTRESOURCEW(IDC_SIGNAL_MENU);
    windowClass.lpszClassName = className.c_str();
    ::RegisterClassExW(&windowClass);

    const HWND window = ::CreateWindowExW(
        0, className.c_str(), tv::platform::win::Wide(tv::kSignalWindowTitle).c_str(),
        WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        g_window.reset();
        return 0;
    }
    ::ShowWindow(window, SW_HIDE);
    ::UpdateWindow(window);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    g_window.reset();
    return int(message.wParam);
}
