// TvSignal2 on Windows: wWinMain and the hidden main window. The behaviour is in SignalWindow;
// this shell turns window messages into its calls.

#include <windows.h>

#include <wtsapi32.h>

#include <memory>
#include <string>

#include "core/session/session_end.h"
#include "hidden_main_window_win.h"
#include "signal/signal_window.h"
#include "signal_resources.h"
#include "wide_text_win.h"

namespace {

HINSTANCE g_instance = nullptr;
HWND g_mainWindow = nullptr;
std::unique_ptr<tv::SignalWindow> g_window;

constexpr tv::platform::win::MainWindowResources kResources = {IDI_SIGNAL,       IDI_SIGNAL_SMALL,
                                                               IDC_SIGNAL_MENU,  IDD_SIGNAL_ABOUT,
                                                               IDM_SIGNAL_ABOUT, IDM_SIGNAL_EXIT};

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
        case WM_DESTROY:
            ::WTSUnRegisterSessionNotification(window);
            g_window->OnDestroy();
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return tv::platform::win::DefaultMainWindowProc(g_instance, window, message, wParam, lParam,
                                                    kResources);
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
    tv::platform::win::RegisterMainWindowClass(instance, className.c_str(), SignalWndProc,
                                               kResources);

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
