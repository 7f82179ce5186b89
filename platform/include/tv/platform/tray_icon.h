#pragma once

// The notification-area icon of a window and its popup menu. Windows: Shell_NotifyIconW with
// the full NOTIFYICONDATAW, CreatePopupMenu and TrackPopupMenu. Simulated machine: the icon and
// the last popup menu are recorded on the session's desktop; `tvmachine desktop tray-click`
// sends the icon's callback message (WM_RBUTTONDOWN, WM_RBUTTONUP as lParam, the icon id as
// wParam) and `tvmachine desktop command` the chosen menu command (WM_COMMAND).

#include <memory>
#include <string>

#include "tv/platform/window_handle.h"

namespace tv::platform {

// NIM_ADD with NIF_MESSAGE | NIF_ICON | NIF_TIP: the icon resource loaded at 16 x 16.
bool AddTrayIcon(WindowHandle owner, unsigned id, unsigned callbackMessage, int iconResource,
                 const std::string& tip);
// NIM_DELETE.
bool DeleteTrayIcon(WindowHandle owner, unsigned id);

// A popup menu built at run time.
class PopupMenu {
  public:
    PopupMenu();
    ~PopupMenu();
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    bool IsValid() const;
    bool AppendItem(unsigned command, const std::string& text);
    bool AppendSeparator();
    // SetMenuDefaultItem by position.
    bool SetDefaultItem(unsigned position);
    // TrackPopupMenu at the cursor, bottom-aligned, owned by `owner`; the chosen command reaches
    // the owner as WM_COMMAND. On the simulated machine the menu is recorded as open and the call
    // returns at once.
    bool Track(WindowHandle owner);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tv::platform
