// logsetup on Windows: wWinMain with the switches "-i" and "-r", and the one-button dialog of
// class TOLVANE2LOGSETUP. The behaviour is in setup_modes; this shell shows its messages.

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "logsetup/language.h"
#include "logsetup/setup_modes.h"
#include "logsetup_resources.h"
#include "tv/platform/message_box.h"
#include "wide_text_win.h"

namespace {

constexpr wchar_t kWindowClass[] = L"TOLVANE2LOGSETUP";
constexpr wchar_t kInstanceMutex[] = L"vonel.tolvane2EvtProv";
constexpr int kCaptionChars = 32;
constexpr int kMessageChars = 512;

HINSTANCE g_instance = nullptr;
int g_languageBase = 0;
wchar_t g_caption[kCaptionChars] = {};

std::wstring LoadText(int offset) {
    wchar_t text[kMessageChars] = {};
    ::LoadStringW(g_instance, UINT(g_languageBase + offset), text, kMessageChars);
    return text;
}

void Show(HWND dialog, const tv::logsetup::SetupMessage& message) {
    if (message.textOffset == 0) {
        ::MessageBoxW(nullptr, tv::platform::win::Wide(tv::logsetup::kWriteErrorText).c_str(), L"",
                      message.type);
        return;
    }
    ::MessageBoxW(message.owned ? dialog : nullptr, LoadText(message.textOffset).c_str(), g_caption,
                  message.type);
}

void SetButtonText(HWND dialog) {
    ::SetDlgItemTextW(dialog, IDC_SETUP_BUTTON, LoadText(tv::logsetup::SetupButtonText()).c_str());
}

}  // namespace

INT_PTR CALLBACK SetupDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            ::SetWindowTextW(window, LoadText(tv::logsetup::kCaptionText).c_str());
            SetButtonText(window);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_SETUP_BUTTON) {
                if (auto shown = tv::logsetup::PressSetupButton()) {
                    Show(window, *shown);
                }
                SetButtonText(window);
            } else if (LOWORD(wParam) == IDCANCEL) {
                ::DestroyWindow(window);
            } else {
                ::DefWindowProcW(window, message, wParam, lParam);
            }
            return TRUE;
        case WM_CLOSE:
            ::DestroyWindow(window);
            return TRUE;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return TRUE;
        default:
            return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

namespace {

LRESULT CALLBACK SetupWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SetupDlgProc(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int showCommand) {
    g_instance = instance;
    g_languageBase = tv::logsetup::SelectLanguage();
    ::lstrcpynW(g_caption, LoadText(tv::logsetup::kCaptionText).c_str(), kCaptionChars);

    const auto mode = tv::logsetup::ModeOfCommandLine(tv::platform::win::Narrow(commandLine));
    if (mode != tv::logsetup::SetupMode::Dialog) {
        if (auto shown = tv::logsetup::RunSwitch(mode)) {
            Show(nullptr, *shown);
        }
        return tv::logsetup::kSwitchExitCode;
    }

    // Held until the process ends: one dialog per session.
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, kInstanceMutex);
    if (mutex == nullptr || ::GetLastError() == ERROR_ALREADY_EXISTS) {
        return 0;
    }
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = SetupWndProc;
    windowClass.cbWndExtra = DLGWINDOWEXTRA;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_LOGSETUP));
    windowClass.hIconSm = ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_LOGSETUP_SMALL));
    windowClass.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassExW(&windowClass);

    HWND dialog =
        ::CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_LOGSETUP), nullptr, SetupDlgProc, 0);
    if (dialog == nullptr) {
        return 0;
    }
    ::ShowWindow(dialog, showCommand);
    ::UpdateWindow(dialog);

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!::IsDialogMessageW(dialog, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return int(message.wParam);
}
