// The hidden main window on Windows: the class with icons and menu, the About box, the
// WTS session notices and the thread's message loop.

#include "tv/platform/main_window.h"

#include <windows.h>

#include <wtsapi32.h>

#include <string>

#include "wide_text_win.h"

namespace tv::platform {

struct MainWindow::State {
    MainWindowClass windowClass;
    MainWindow* owner = nullptr;
    MainWindowProcedure* procedure = nullptr;
    // Set in WM_CREATE, before the procedure can start what posts the close.
    HWND window = nullptr;
};

namespace {

constexpr int kMaxLoadedChars = 100;

std::wstring LoadText(HINSTANCE instance, int id, const std::string& fallback) {
    wchar_t text[kMaxLoadedChars] = {};
    if (id == 0 || ::LoadStringW(instance, UINT(id), text, kMaxLoadedChars) <= 0) {
        return win::Wide(fallback);
    }
    return text;
}

// OK and cancel end the box with their id.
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

// The menu's About (the modal box) and Exit (the window is destroyed), WM_PAINT (nothing
// drawn), and the default window procedure for everything else.
LRESULT DefaultMainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                              const MainWindowClass& windowClass) {
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == windowClass.aboutCommand) {
                ::DialogBoxW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(windowClass.aboutDialog),
                             window, AboutDlgProc);
                return 0;
            }
            if (LOWORD(wParam) == windowClass.exitCommand) {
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

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<MainWindow::State*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_CREATE) {
        state = static_cast<MainWindow::State*>(
            reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
        state->window = window;
        return state->procedure->OnCreate(*state->owner) ? 0 : -1;
    }
    if (state == nullptr) {
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    switch (message) {
        case WM_TIMER:
            if (state->procedure->OnTimer(*state->owner, wParam)) {
                return 0;
            }
            break;
        case WM_WTSSESSION_CHANGE:
            state->procedure->OnSessionChange(*state->owner, uint32_t(wParam));
            return 0;
        case WM_DESTROY:
            ::WTSUnRegisterSessionNotification(window);
            state->procedure->OnDestroy(*state->owner);
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefaultMainWindowProc(window, message, wParam, lParam, state->windowClass);
}

// Redraws on resizing, the arrow cursor, the system window colour, the icons and the menu.
void RegisterMainWindowClass(HINSTANCE instance, const wchar_t* className,
                             const MainWindowClass& windowClass) {
    WNDCLASSEXW registered = {};
    registered.cbSize = sizeof(registered);
    registered.style = CS_HREDRAW | CS_VREDRAW;
    registered.lpfnWndProc = MainWindowProc;
    registered.hInstance = instance;
    registered.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(windowClass.icon));
    registered.hIconSm = ::LoadIconW(instance, MAKEINTRESOURCEW(windowClass.smallIcon));
    registered.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    registered.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    registered.lpszMenuName = MAKEINTRESOURCEW(windowClass.menu);
    registered.lpszClassName = className;
    ::RegisterClassExW(&registered);
}

}  // namespace

MainWindow::MainWindow(MainWindowClass windowClass) : state_(std::make_unique<State>()) {
    state_->windowClass = std::move(windowClass);
    state_->owner = this;
}

MainWindow::~MainWindow() = default;

std::optional<int> MainWindow::Run(MainWindowProcedure& procedure) {
    state_->procedure = &procedure;
    const MainWindowClass& windowClass = state_->windowClass;
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const std::wstring title = LoadText(instance, windowClass.titleString, windowClass.title);
    const std::wstring className =
        LoadText(instance, windowClass.classNameString, windowClass.className);
    RegisterMainWindowClass(instance, className.c_str(), windowClass);
    const HWND window = ::CreateWindowExW(
        0, className.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW, windowClass.x, windowClass.y,
        windowClass.width, windowClass.height, nullptr, nullptr, instance, state_.get());
    if (window == nullptr) {
        return std::nullopt;
    }
    ::ShowWindow(window, SW_HIDE);
    ::UpdateWindow(window);
    const HACCEL accelerators =
        windowClass.accelerators != 0
            ? ::LoadAcceleratorsW(instance, MAKEINTRESOURCEW(windowClass.accelerators))
            : nullptr;
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (windowClass.accelerators == 0 ||
            !::TranslateAcceleratorW(message.hwnd, accelerators, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return int(message.wParam);
}

void MainWindow::ListenForSessionNotices() {
    ::WTSRegisterSessionNotification(state_->window, NOTIFY_FOR_THIS_SESSION);
}

void MainWindow::SetTimer(uintptr_t id, uint32_t ms) {
    ::SetTimer(state_->window, id, ms, nullptr);
}

void MainWindow::KillTimer(uintptr_t id) {
    ::KillTimer(state_->window, id);
}

void MainWindow::Destroy() {
    ::DestroyWindow(state_->window);
}

void MainWindow::PostClose() {
    ::PostMessageW(state_->window, WM_CLOSE, 0, 0);
}

bool CloseMainWindowOfClass(std::string_view className) {
    const HWND running = ::FindWindowW(win::Wide(className).c_str(), nullptr);
    if (running == nullptr) {
        return false;
    }
    ::SendMessageW(running, WM_CLOSE, 0, 0);
    return true;
}

}  // namespace tv::platform
