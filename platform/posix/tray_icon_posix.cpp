// The tray icon and popup menu on the simulated machine: recorded on the session's desktop,
// driven by `tvmachine desktop tray-click` and `tvmachine desktop command`.

#include <unistd.h>

#include <filesystem>

#include "../common/utf16_text.h"
#include "desktop_windows_posix.h"
#include "machine/desktop.h"
#include "tv/platform/session_self.h"
#include "tv/platform/tray_icon.h"

namespace tv::platform {
namespace {

// NOTIFYICONDATAW's tip holds 128 UTF-16 units with the terminator.
constexpr size_t kTipUnits = 127;

// Scans every recorded tray icon for the same owner window number and id.
bool IconExists(uintptr_t owner, unsigned id) {
    for (const machine::TrayIconRecord& icon : machine::ReadTrayIcons()) {
        if (icon.owner == owner && icon.id == id) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool AddTrayIcon(WindowHandle owner, unsigned id, unsigned callbackMessage, int iconResource,
                 const std::string& tip) {
    const uintptr_t number = WindowNumber(owner);
    // Only a window of this process can own an icon, and an owner and id pair can be added only
    // once.
    if (!posix::IsOwnWindow(number) || IconExists(number, id)) {
        return false;
    }
    // The tip is cut to 127 UTF-16 units, the room left after the terminator.
    return machine::WriteTrayIcon({number, id, CurrentSessionId(), ::getpid(), callbackMessage,
                                   iconResource, std::string(text::Utf16Prefix(tip, kTipUnits))});
}

bool DeleteTrayIcon(WindowHandle owner, unsigned id) {
    std::error_code error;
    // Removes the icon's record file. The result is false when the file was not there or could not
    // be removed.
    return std::filesystem::remove(machine::TrayIconPath(WindowNumber(owner), id), error);
}

struct PopupMenu::State {
    std::vector<machine::MenuItemRecord> items;
};

PopupMenu::PopupMenu() : state_(std::make_unique<State>()) {}
PopupMenu::~PopupMenu() = default;

bool PopupMenu::IsValid() const {
    // Always true, because the menu is only a list of items in memory.
    return true;
}

bool PopupMenu::AppendItem(unsigned command, const std::string& text) {
    state_->items.push_back({command, text, false, false});
    return true;
}

bool PopupMenu::AppendSeparator() {
    state_->items.push_back({0, "", true, false});
    return true;
}

// Makes exactly one item the default and clears the flag on all others. Separators count as
// positions, and an out-of-range position changes nothing.
bool PopupMenu::SetDefaultItem(unsigned position) {
    if (position >= state_->items.size()) {
        return false;
    }
    for (size_t i = 0; i < state_->items.size(); ++i) {
        state_->items[i].isDefault = i == position;
    }
    return true;
}

bool PopupMenu::Track(WindowHandle owner) {
    // Passes the items to the desktop window layer under the owner's window number. The result is
    // whether that layer accepted them.
    return posix::SetTrackedMenu(WindowNumber(owner), state_->items);
}

}  // namespace tv::platform
