// keyfill on Windows: wWinMain, the panel dialog (its class's window procedure), the tray icon
// and the keyboard of the typing engine. The rules are in keyfill_panel and typing_engine.

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "keyfill/keyfill_panel.h"
#include "keyfill/signal_start.h"
#include "keyfill/token_manager.h"
#include "keyfill/typing_ports.h"
#include "keyfill_resources.h"
#include "tv/platform/named_mutex.h"
#include "tv/platform/udp_socket.h"
#include "wide_text_win.h"

namespace {

constexpr UINT kTrayCallback = WM_APP + 10;
constexpr UINT kTrayIconId = 9500;
constexpr int kTrayIconSize = 16;
constexpr wchar_t kClassName[] = L"TvKeyfill";

HINSTANCE g_instance = nullptr;
tv::PanelState g_state;
std::optional<tv::platform::SocketsStartup> g_sockets;
HICON g_trayIcon = nullptr;
HMENU g_trayMenu = nullptr;
int g_trayIconAdded = 0;
UINT g_taskbarCreated = 0;

int ShowBox(HWND owner, const char* text, const char* caption, UINT type) {
    return ::MessageBoxW(owner, tv::platform::win::Wide(text).c_str(),
                         tv::platform::win::Wide(caption).c_str(), type);
}

void UpdateTrayIcon(HWND dialog, int operation) {
    if (operation != 0 && g_trayIconAdded == 0) {
        return;
    }
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = dialog;
    data.uID = kTrayIconId;
    data.uCallbackMessage = kTrayCallback;
    lstrcpynW(data.szTip, L"Keyfill", ARRAYSIZE(data.szTip));
    if (operation == 0) {
        data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data.hIcon = g_trayIcon;
        if (::Shell_NotifyIconW(NIM_ADD, &data)) {
            g_trayIconAdded = 1;
        }
    } else if (operation == 2) {
        ::Shell_NotifyIconW(NIM_DELETE, &data);
        g_trayIconAdded = 0;
    }
}

void ShowTrayMenu(HWND dialog, WPARAM, LPARAM lParam) {
    if (lParam != WM_RBUTTONUP) {
        return;
    }
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ::SetForegroundWindow(dialog);
    ::TrackPopupMenu(g_trayMenu, TPM_BOTTOMALIGN, cursor.x, cursor.y, 0, dialog, nullptr);
    ::PostMessageW(dialog, WM_NULL, 0, 0);
}

tv::PanelPorts DialogPorts(HWND dialog) {
    tv::PanelPorts ports;
    ports.selectedData = [dialog] {
        return int(::SendDlgItemMessageW(dialog, tv::kDataListId, LB_GETCURSEL, 0, 0));
    };
    ports.readPin = [dialog](char* buffer, size_t size) {
        buffer[0] = '\0';
        ::GetDlgItemTextA(dialog, tv::kPinFieldId, buffer, int(size));
    };
    ports.warn = [dialog](const char* text) {
        ShowBox(dialog, text, tv::kKeyfillCaption, MB_ICONWARNING | MB_OK);
    };
    ports.focus = [dialog](int id) { ::SetFocus(::GetDlgItem(dialog, id)); };
    ports.disableOutputButton = [dialog] {
        ::EnableWindow(::GetDlgItem(dialog, tv::kOutputButtonId), FALSE);
    };
    ports.resetDialog = [dialog] {
        ::EnableWindow(::GetDlgItem(dialog, tv::kOutputButtonId), TRUE);
        ::ShowWindow(dialog, SW_HIDE);
        ::SetDlgItemTextW(dialog, tv::kPinFieldId, L"");
    };
    ports.startTyping = [](std::unique_ptr<tv::TypingJob> job) {
        std::thread([job = std::move(job)]() mutable {
            tv::TypingThread(std::move(job), tv::SystemTypingPorts());
        }).detach();
    };
    return ports;
}

void OnInitDialog(HWND dialog) {
    if (tv::UseRemoteKeys(g_state.targetLocalKey) == 1) {
        g_sockets.emplace(2, 0);
        tv::EnsureSignalRunning();
    }
    const HWND list = ::GetDlgItem(dialog, tv::kDataListId);
    for (int slot = 1; slot <= tv::kSlotCount; ++slot) {
        ::SendMessageW(list, LB_ADDSTRING, 0,
                       LPARAM(tv::platform::win::Wide(tv::SlotName(slot)).c_str()));
    }
    ::SendMessageW(list, LB_SETCURSEL, 0, 0);
    ::SetFocus(list);
    g_trayIcon = HICON(::LoadImageW(g_instance, MAKEINTRESOURCEW(IDI_KEYFILL_SMALL), IMAGE_ICON,
                                    kTrayIconSize, kTrayIconSize, 0));
    g_taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
    UpdateTrayIcon(dialog, 0);
    g_trayMenu = ::CreatePopupMenu();
    ::AppendMenuW(g_trayMenu, MF_STRING, IDM_KEYFILL_OUTPUT, L"出力");
    ::AppendMenuW(g_trayMenu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(g_trayMenu, MF_STRING, IDM_KEYFILL_EXIT, L"終了");
    ::SetMenuDefaultItem(g_trayMenu, 0, TRUE);
}

void ShowAtWorkAreaCorner(HWND dialog) {
    RECT work{};
    RECT window{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    ::GetWindowRect(dialog, &window);
    const tv::ScreenPoint at =
        tv::CornerPosition({work.left, work.top, work.right, work.bottom},
                           {window.left, window.top, window.right, window.bottom});
    ::MoveWindow(dialog, at.x, at.y, window.right - window.left, window.bottom - window.top, FALSE);
    ::ShowWindow(dialog, SW_SHOW);
    ::SetFocus(::GetDlgItem(dialog, tv::kDataListId));
}

void OnDestroy(HWND dialog) {
    if (tv::UseRemoteKeys(g_state.targetLocalKey) == 1) {
        g_sockets.reset();
    }
    ::DestroyIcon(g_trayIcon);
    UpdateTrayIcon(dialog, 2);
    ::DestroyMenu(g_trayMenu);
    ::PostQuitMessage(0);
}

// The class's window procedure and the dialog procedure at once.
LRESULT CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog(dialog);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case tv::kOutputButtonId:
                    tv::ReadAndType(g_state, DialogPorts(dialog));
                    break;
                case IDCANCEL:
                    ::ShowWindow(dialog, SW_HIDE);
                    break;
                case IDM_KEYFILL_EXIT:
                    ::DestroyWindow(dialog);
                    break;
                case IDM_KEYFILL_OUTPUT:
                    ShowAtWorkAreaCorner(dialog);
                    break;
                default:
                    ::DefWindowProcW(dialog, message, wParam, lParam);
                    break;
            }
            return TRUE;
        case kTrayCallback:
            ShowTrayMenu(dialog, wParam, lParam);
            return TRUE;
        case WM_CLOSE:
            ::ShowWindow(dialog, SW_HIDE);
            return FALSE;
        case WM_DESTROY:
            OnDestroy(dialog);
            return TRUE;
        default:
            if (g_taskbarCreated != 0 && message == g_taskbarCreated) {
                UpdateTrayIcon(dialog, 0);
                return TRUE;
            }
            return ::DefWindowProcW(dialog, message, wParam, lParam);
    }
}

bool RegisterPanelClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DialogProc;
    windowClass.cbWndExtra = DLGWINDOWEXTRA;
    windowClass.hInstance = g_instance;
    windowClass.hIcon = ::LoadIconW(g_instance, MAKEINTRESOURCEW(IDI_KEYFILL));
    windowClass.hIconSm = ::LoadIconW(g_instance, MAKEINTRESOURCEW(IDI_KEYFILL_SMALL));
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(5);
    windowClass.lpszClassName = kClassName;
    return ::RegisterClassExW(&windowClass) != 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    g_state.targetLocalKey = tv::ReadTargetLocalKey();
    auto mutex = tv::platform::NamedMutex::Create(tv::kInstanceMutexName);
    if (!mutex || mutex->AlreadyExisted()) {
        mutex.reset();
        ShowBox(nullptr, tv::kAnotherInstanceText, tv::kKeyfillCaption, MB_ICONERROR);
        return 0;
    }
    ::InitCommonControls();
    g_instance = instance;
    RegisterPanelClass();
    const HWND dialog =
        ::CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_KEYFILL_PANEL), nullptr, DialogProc, 0);
    if (dialog == nullptr) {
        ShowBox(nullptr, tv::kNoMainWindowText, tv::kKeyfillCaption, MB_ICONERROR);
        return 0;
    }
    ::ShowWindow(dialog, SW_HIDE);
    ::UpdateWindow(dialog);
    MSG message{};
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!::IsDialogMessageW(dialog, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return int(message.wParam);
}
