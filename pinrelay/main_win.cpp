// pinrelay on Windows: wWinMain, the window class "PinRelay" whose procedure is also the
// dialog procedure of template 103, and the key-in with keybd_event. The rules are in
// tv_pinrelay; this shell reads and writes the controls.

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "pinrelay/key_in.h"
#include "pinrelay/language.h"
#include "pinrelay/pin_code.h"
#include "pinrelay/pinrelay_dialog.h"
#include "pinrelay_resources.h"
#include "wide_text_win.h"

namespace {

using namespace tv::pinrelay;

HINSTANCE g_instance = nullptr;
int g_languageBase = kEnglishBase;

std::wstring LoadText(int offset) {
    wchar_t text[kTextChars] = {};
    if (::LoadStringW(g_instance, UINT(g_languageBase + offset), text, kTextChars) <= 0) {
        return std::wstring();
    }
    return text;
}

void ShowMessage(HWND dialog, int offset) {
    tv::platform::ShowMessageBox(dialog, tv::platform::win::Narrow(LoadText(offset)),
                                 kMessageCaption, kMessageBoxType);
}

void OnGenerate(HWND dialog) {
    PinText pin;
    ::GetDlgItemTextA(dialog, IDC_PINRELAY_PIN, pin.buffer(), int(PinText::kChars));
    const PinResult result = GeneratePinCode(pin, PlatformPinSources());
    if (result.outcome == PinOutcome::Generated) {
        ::SetDlgItemTextA(dialog, IDC_PINRELAY_CODE, result.code.c_str());
        return;
    }
    ShowMessage(dialog, MessageOffset(result.outcome));
    if (result.outcome == PinOutcome::EnterPin) {
        ::SetFocus(::GetDlgItem(dialog, IDC_PINRELAY_PIN));
    }
}

// Blocks the dialog for the whole key-in: the user moves the focus meanwhile.
void OnKeyIn(HWND dialog) {
    char text[kCodeFieldChars] = {};
    ::GetDlgItemTextA(dialog, IDC_PINRELAY_CODE, text, int(kCodeFieldChars));
    ::Sleep(kKeyInDelayMs);
    for (const KeyStroke& stroke : KeyInStrokes(text)) {
        const BYTE scan = BYTE(::MapVirtualKeyW(stroke.virtualKey, MAPVK_VK_TO_VSC));
        ::keybd_event(stroke.virtualKey, scan, stroke.up ? KEYEVENTF_KEYUP : 0, 0);
        if (stroke.pauseAfterMs != 0) {
            ::Sleep(stroke.pauseAfterMs);
        }
    }
}

void OnInitDialog(HWND dialog) {
    ::SetWindowTextW(dialog, LoadText(kCaptionText).c_str());
    ::SetDlgItemTextW(dialog, IDOK, LoadText(kGenerateText).c_str());
    ::SetDlgItemTextW(dialog, IDC_PINRELAY_KEYIN, LoadText(kKeyInText).c_str());
}

// The window procedure of the class "PinRelay" and the dialog procedure of template 103.
LRESULT CALLBACK PinRelayDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog(dialog);
            return 0;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    OnGenerate(dialog);
                    return 1;
                case IDCANCEL:
                    ::DestroyWindow(dialog);
                    return 1;
                case IDC_PINRELAY_KEYIN:
                    OnKeyIn(dialog);
                    return 1;
                default:
                    ::DefWindowProcW(dialog, message, wParam, lParam);
                    return 1;
            }
        case WM_CLOSE:
            ::DestroyWindow(dialog);
            return 1;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 1;
        default:
            break;
    }
    return ::DefWindowProcW(dialog, message, wParam, lParam);
}

bool RegisterDialogClass() {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = PinRelayDlgProc;
    windowClass.cbWndExtra = DLGWINDOWEXTRA;
    windowClass.hInstance = g_instance;
    windowClass.hIcon = ::LoadIconW(g_instance, MAKEINTRESOURCEW(IDI_PINRELAY));
    windowClass.hIconSm = ::LoadIconW(g_instance, MAKEINTRESOURCEW(IDI_PINRELAY_SMALL));
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_MENU + 1);
    const std::wstring name = tv::platform::win::Wide(kWindowClass);
    windowClass.lpszClassName = name.c_str();
    return ::RegisterClassExW(&windowClass) != 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    const auto instanceMutex = ClaimInstance();
    if (!instanceMutex) {
        return 0;
    }
    g_instance = instance;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    g_languageBase = SelectLanguage();
    RegisterDialogClass();
    const HWND dialog = ::CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_PINRELAY), nullptr,
                                             reinterpret_cast<DLGPROC>(PinRelayDlgProc), 0);
    if (dialog == nullptr) {
        return 0;
    }
    ::ShowWindow(dialog, showCommand);
    ::UpdateWindow(dialog);
    MSG message = {};
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!::IsDialogMessageW(dialog, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return int(message.wParam);
}
