/*
 * Adds and removes a notification-area icon for a window and builds a popup menu for it. An icon
 * is identified by its owner window and id, which IconRecord fills for both add and delete.
 * PopupMenu owns the menu handle and destroys it with the object.
 */
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <cwchar>

#include "scoped_handle_win.h"
#include "tv/platform/tray_icon.h"
#include "wide_text_win.h"

namespace tv::platform {
namespace {

// The full NOTIFYICONDATAW of this system's headers (956 bytes on 64-bit Windows).
NOTIFYICONDATAW IconRecord(WindowHandle owner, unsigned id) {
    // Zeroed, so every field the callers do not set stays empty.
    NOTIFYICONDATAW record{};
    record.cbSize = sizeof(record);
    record.hWnd = owner;
    record.uID = id;
    return record;
}

}  // namespace

bool AddTrayIcon(WindowHandle owner, unsigned id, unsigned callbackMessage, int iconResource,
                 const std::string& tip) {
    NOTIFYICONDATAW record = IconRecord(owner, id);
    record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    record.uCallbackMessage = callbackMessage;
    // The shell keeps its own copy of the image.
    const win::IconHandle icon(
        static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconResource),
                                        IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR)));
    // Null when the icon resource fails to load; the icon is destroyed when this function returns.
    record.hIcon = icon.get();
    const std::wstring wide = win::Wide(tip);
    // Copies at most one character fewer than the array holds; the last element stays zero from
    // the zeroed record, so a long tip is cut but terminated.
    std::wcsncpy(record.szTip, wide.c_str(), sizeof(record.szTip) / sizeof(wchar_t) - 1);
    return ::Shell_NotifyIconW(NIM_ADD, &record) != 0;
}

bool DeleteTrayIcon(WindowHandle owner, unsigned id) {
    NOTIFYICONDATAW record = IconRecord(owner, id);
    return ::Shell_NotifyIconW(NIM_DELETE, &record) != 0;
}

struct PopupMenu::State {
    win::MenuHandle menu{::CreatePopupMenu()};
};

PopupMenu::PopupMenu() : state_(std::make_unique<State>()) {}
PopupMenu::~PopupMenu() = default;

bool PopupMenu::IsValid() const {
    return bool(state_->menu);
}

bool PopupMenu::AppendItem(unsigned command, const std::string& text) {
    return ::AppendMenuW(state_->menu.get(), MF_STRING, command, win::Wide(text).c_str()) != 0;
}

bool PopupMenu::AppendSeparator() {
    return ::AppendMenuW(state_->menu.get(), MF_SEPARATOR, 0, nullptr) != 0;
}

bool PopupMenu::SetDefaultItem(unsigned position) {
    // TRUE makes position an index rather than a command id.
    return ::SetMenuDefaultItem(state_->menu.get(), position, TRUE) != 0;
}

bool PopupMenu::Track(WindowHandle owner) {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    // TPM_BOTTOMALIGN puts the menu's bottom edge at the cursor; the chosen command goes to the
    // owner window as a message.
    return ::TrackPopupMenu(state_->menu.get(), TPM_BOTTOMALIGN, cursor.x, cursor.y, 0, owner,
                            nullptr) != 0;
}

}  // namespace tv::platform
