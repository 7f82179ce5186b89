// TvWarden2 on Windows: wWinMain, the hidden main window and the About dialog. The behaviour is
// in WardenWindow; this shell turns window messages into its calls.

#include <windows.h>

#include <wtsapi32.h>

#include <memory>
#include <string>
#include <variant>

#include "hidden_main_window_win.h"
#include "warden/warden_start.h"
#include "warden/warden_window.h"
#include "warden_resources.h"
#include "wide_text_win.h"

namespace {

constexpr int kMaxLoadedChars = 100;

HINSTANCE g_instance = nullptr;
std::unique_ptr<tv::WardenWindow> g_window;

std::wstring LoadText(UINT id, const wchar_t* fallback) {
    wchar_t text[kMaxLoadedChars] = {};
    if (::LoadStringW(g_instance, id, text, kMaxLoadedChars) <= 0) {
        return fallback;
    }
    return text;
}

constexpr tv::platform::win::MainWindowResources kResources = {IDI_WARDEN,       IDI_WARDEN_SMALL,
                                                               IDC_WARDEN_MENU,  IDD_WARDEN_ABOUT,
                                                               IDM_WARDEN_ABOUT, IDM_WARDEN_EXIT};

LRESULT OnCreate(HWND window) {
    switch (g_window->OnCreate()) {
        case tv::CreateOutcome::Failed:
            return -1;
        case tv::CreateOutcome::Idle:
            return 0;
        case tv::CreateOutcome::Watching:
            break;
    }
    if (auto first = g_window->FirstPollMs()) {
        ::SetTimer(window, tv::kPollTimerId, *first, nullptr);
    }
    ::WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION);
    return 0;
}

LRESULT CALLBACK WardenWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return OnCreate(window);
        case WM_TIMER:
            if (wParam != tv::kPollTimerId) {
                break;
            }
            ::KillTimer(window, tv::kPollTimerId);
            if (auto next = g_window->OnPollTimer()) {
                ::SetTimer(window, tv::kPollTimerId, *next, nullptr);
            }
            return 0;
        case WM_WTSSESSION_CHANGE:
            if (tv::WardenWindow::EndsOnSessionChange(uint32_t(wParam))) {
                ::DestroyWindow(window);
            }
            return 0;
        case WM_DESTROY:
            ::WTSUnRegisterSessionNotification(window);
            if (tv::IsRemoteSession() == 1) {
                ::KillTimer(window, tv::kPollTimerId);
            }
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

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    const tv::WardenTimings timings;
    auto prepared = tv::PrepareWardenStart(
        tv::platform::win::Narrow(commandLine != nullptr ? commandLine : L""), timings, [] {
            if (const HWND running = ::FindWindowW(
                    tv::platform::win::Wide(tv::kWardenWindowClass).c_str(), nullptr)) {
                ::SendMessageW(running, WM_CLOSE, 0, 0);
            }
        });
    if (auto* exitCode = std::get_if<int>(&prepared)) {
        return *exitCode;
    }
    g_instance = instance;
    g_window =
        std::make_unique<tv::WardenWindow>(std::move(std::get<tv::WardenStart>(prepared)), timings);

    const std::wstring title = LoadText(IDS_WARDEN_TITLE, L"TvWarden2");
    const std::wstring className = LoadText(IDS_WARDEN_CLASS, L"TVWARDEN2");
    tv::platform::win::RegisterMainWindowClass(instance, className.c_str(), WardenWndProc,
                                               kResources);

    const HWND window = ::CreateWindowExW(0, className.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW,
                                          1, 0, 1, 0, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        g_window.reset();
        return tv::kExitNotWatching;
    }
    ::ShowWindow(window, SW_HIDE);
    ::UpdateWindow(window);
    const HACCEL accelerators =
        ::LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDC_WARDEN_ACCELERATORS));
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!::TranslateAcceleratorW(message.hwnd, accelerators, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    g_window.reset();
    return int(message.wParam);
}
