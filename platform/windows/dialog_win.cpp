#include <windows.h>
// windows.h first: commctrl.h needs its types.
#include <commctrl.h>

#include <mutex>
#include <vector>

#include "tv/platform/dialog.h"
#include "wide_text_win.h"

namespace tv::platform {
namespace {

// The registered classes and their procedures; a class's window procedure finds its own by the
// window's class atom.
struct RegisteredClass {
    ATOM atom;
    DialogProcedure* procedure;
};
std::mutex classesMutex;
std::vector<RegisteredClass> classes;

DialogProcedure* ProcedureOfClass(HWND window) {
    const auto atom = ATOM(::GetClassLongPtrW(window, GCW_ATOM));
    std::lock_guard lock(classesMutex);
    for (const RegisteredClass& entry : classes) {
        if (entry.atom == atom) {
            return entry.procedure;
        }
    }
    return nullptr;
}

LRESULT CALLBACK ClassWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (DialogProcedure* procedure = ProcedureOfClass(window)) {
        if (auto result = procedure->OnMessage(window, message, wParam, lParam)) {
            return *result;
        }
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// The dialog procedure of a template without a class of ours: the procedure travels in the
// creation parameter and is kept in DWLP_USER from WM_INITDIALOG on.
INT_PTR CALLBACK TemplateDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    }
    auto* procedure = reinterpret_cast<DialogProcedure*>(::GetWindowLongPtrW(dialog, DWLP_USER));
    if (procedure == nullptr) {
        return FALSE;
    }
    auto result = procedure->OnMessage(dialog, message, wParam, lParam);
    if (!result) {
        return FALSE;
    }
    if (message == WM_INITDIALOG) {
        return *result;
    }
    ::SetWindowLongPtrW(dialog, DWLP_MSGRESULT, *result);
    return TRUE;
}

HWND Item(WindowHandle dialog, int id) {
    return ::GetDlgItem(dialog, id);
}

}  // namespace

bool RegisterDialogClass(const DialogClass& dialogClass, DialogProcedure& procedure) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const std::wstring name = win::Wide(dialogClass.name);
    WNDCLASSEXW description{};
    description.cbSize = sizeof(description);
    description.lpfnWndProc = ClassWindowProcedure;
    description.cbWndExtra = DLGWINDOWEXTRA;
    description.hInstance = instance;
    if (dialogClass.icon != 0) {
        description.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(dialogClass.icon));
    }
    if (dialogClass.smallIcon != 0) {
        description.hIconSm = static_cast<HICON>(
            ::LoadImageW(instance, MAKEINTRESOURCEW(dialogClass.smallIcon), IMAGE_ICON,
                         ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    }
    description.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    description.hbrBackground = reinterpret_cast<HBRUSH>(dialogClass.background);
    description.lpszClassName = name.c_str();
    const ATOM atom = ::RegisterClassExW(&description);
    if (atom == 0) {
        return false;
    }
    std::lock_guard lock(classesMutex);
    classes.push_back({atom, &procedure});
    return true;
}

void InitCommonControls() {
    ::InitCommonControls();
}

WindowHandle CreateModelessDialog(int templateId, DialogProcedure& procedure, WindowHandle owner) {
    return ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), owner,
                                TemplateDialogProcedure, reinterpret_cast<LPARAM>(&procedure));
}

int RunDialogMessageLoop(WindowHandle dialog) {
    MSG message;
    BOOL got;
    while ((got = ::GetMessageW(&message, nullptr, 0, 0)) != 0) {
        if (got == -1) {
            return -1;
        }
        if (!::IsDialogMessageW(dialog, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return int(message.wParam);
}

void PostQuit(int code) {
    ::PostQuitMessage(code);
}

bool PostWindowMessage(WindowHandle window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    return ::PostMessageW(window, message, wParam, lParam) != 0;
}

unsigned RegisterWindowMessageName(std::string_view name) {
    return ::RegisterWindowMessageW(win::Wide(name).c_str());
}

bool DestroyDialog(WindowHandle window) {
    return ::DestroyWindow(window) != 0;
}

bool ShowDialog(WindowHandle window, int showCommand) {
    ::ShowWindow(window, showCommand);
    return ::UpdateWindow(window) != 0;
}

bool IsDialogVisible(WindowHandle window) {
    return ::IsWindowVisible(window) != 0;
}

bool SetForeground(WindowHandle window) {
    return ::SetForegroundWindow(window) != 0;
}

bool SetWindowTitle(WindowHandle window, const std::string& text) {
    return ::SetWindowTextW(window, win::Wide(text).c_str()) != 0;
}

bool SetItemText(WindowHandle dialog, int id, const std::string& text) {
    return ::SetDlgItemTextW(dialog, id, win::Wide(text).c_str()) != 0;
}

std::string GetItemText(WindowHandle dialog, int id, size_t maxUnits) {
    std::wstring buffer(maxUnits, L'\0');
    const UINT got =
        maxUnits == 0 ? 0 : ::GetDlgItemTextW(dialog, id, buffer.data(), int(maxUnits));
    return win::Narrow(std::wstring_view(buffer.data(), got));
}

bool SetItemTextAnsi(WindowHandle dialog, int id, const std::string& text) {
    return ::SetDlgItemTextA(dialog, id, text.c_str()) != 0;
}

std::string GetItemTextAnsi(WindowHandle dialog, int id, size_t bufferBytes) {
    std::string buffer(bufferBytes, '\0');
    const UINT got =
        bufferBytes == 0 ? 0 : ::GetDlgItemTextA(dialog, id, buffer.data(), int(bufferBytes));
    buffer.resize(got);
    return buffer;
}

bool EnableItem(WindowHandle dialog, int id, bool enable) {
    HWND item = Item(dialog, id);
    return item != nullptr && (::EnableWindow(item, enable ? TRUE : FALSE), true);
}

bool IsItemEnabled(WindowHandle dialog, int id) {
    HWND item = Item(dialog, id);
    return item != nullptr && ::IsWindowEnabled(item) != 0;
}

bool FocusItem(WindowHandle dialog, int id) {
    HWND item = Item(dialog, id);
    return item != nullptr && ::SetFocus(item) != nullptr;
}

int ListAddText(WindowHandle dialog, int id, const std::string& text) {
    const std::wstring wide = win::Wide(text);
    const LRESULT index =
        ::SendDlgItemMessageW(dialog, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    return index < 0 ? -1 : int(index);
}

bool ListSelect(WindowHandle dialog, int id, int index) {
    return ::SendDlgItemMessageW(dialog, id, LB_SETCURSEL, WPARAM(index), 0) != LB_ERR ||
           index == -1;
}

int ListSelection(WindowHandle dialog, int id) {
    return int(::SendDlgItemMessageW(dialog, id, LB_GETCURSEL, 0, 0));
}

bool SetWindowTimer(WindowHandle window, uintptr_t id, uint32_t ms) {
    return ::SetTimer(window, id, ms, nullptr) != 0;
}

bool KillWindowTimer(WindowHandle window, uintptr_t id) {
    return ::KillTimer(window, id) != 0;
}

std::optional<ScreenRect> WindowBounds(WindowHandle window) {
    RECT rect;
    if (!::GetWindowRect(window, &rect)) {
        return std::nullopt;
    }
    return ScreenRect{rect.left, rect.top, rect.right, rect.bottom};
}

std::optional<ScreenRect> WorkArea() {
    RECT rect;
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rect, 0)) {
        return std::nullopt;
    }
    return ScreenRect{rect.left, rect.top, rect.right, rect.bottom};
}

bool MoveWindowTo(WindowHandle window, int x, int y) {
    RECT rect;
    return ::GetWindowRect(window, &rect) &&
           ::MoveWindow(window, x, y, rect.right - rect.left, rect.bottom - rect.top, FALSE);
}

std::optional<std::string> LoadResourceString(int id, size_t maxUnits) {
    std::wstring buffer(maxUnits, L'\0');
    const int got = maxUnits == 0 ? 0
                                  : ::LoadStringW(::GetModuleHandleW(nullptr), UINT(id),
                                                  buffer.data(), int(maxUnits));
    if (got <= 0) {
        return std::nullopt;
    }
    return win::Narrow(std::wstring_view(buffer.data(), size_t(got)));
}

}  // namespace tv::platform
