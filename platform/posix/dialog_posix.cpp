// Dialogs on the simulated machine's desktop: the calls of the contract over this process's
// desktop (process_desktop_posix.h).

#include <algorithm>

#include "../common/utf16_text.h"
#include "base/ascii_text.h"
#include "desktop_windows_posix.h"
#include "machine/desktop.h"
#include "machine/embedded_resources.h"
#include "machine/message_loop.h"
#include "process_desktop_posix.h"
#include "tv/platform/dialog.h"

namespace tv::platform {
namespace {

using posix::LiveControl;
using posix::LiveWindow;
using posix::ProcessDesktop;

// The text cut to `bytes - 1` bytes without splitting a character (the single-byte calls).
std::string AnsiPrefix(const std::string& text, size_t bytes) {
    // A zero-byte buffer has no room even for the terminator, so the text is empty; this check
    // also keeps `bytes - 1` from wrapping.
    if (bytes == 0) {
        return "";
    }
    size_t end = std::min(text.size(), bytes - 1);
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut lands on the start of a
    // character. Example: "é" is C3 A9; with 2 bytes end is 1, text[1] is A9, so end drops to 0
    // and the result is empty rather than a lone C3.
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

}  // namespace

// ReadWindow gives true through the lambda for a window it finds, and the fallback false for a
// number that names none.
bool posix::IsOwnWindow(uintptr_t window) {
    return ProcessDesktop::Get().ReadWindow(
        WindowFromNumber(window), [](LiveWindow*) { return true; }, false);
}

bool posix::SetTrackedMenu(uintptr_t window, std::vector<machine::MenuItemRecord> items) {
    // The items replace any earlier menu of the window; true comes back only when Change finds the
    // window.
    return ProcessDesktop::Get().Change(WindowFromNumber(window), [&](LiveWindow& live) {
        live.menu = std::move(items);
        return true;
    });
}

bool RegisterDialogClass(const DialogClass& dialogClass, DialogProcedure& procedure) {
    // An empty class name is refused before the desktop is asked.
    return !dialogClass.name.empty() && ProcessDesktop::Get().RegisterClass(dialogClass, procedure);
}

void InitCommonControls() {}

// The owner handle is ignored. The dialog is built from the template id and bound to the procedure
// on the process desktop.
WindowHandle CreateModelessDialog(int templateId, DialogProcedure& procedure, WindowHandle) {
    return ProcessDesktop::Get().Create(templateId, procedure);
}

int RunDialogMessageLoop(WindowHandle) {
    // Runs the calling thread's loop, not one chosen by the window, until PostQuit ends it with
    // its code.
    return machine::ThreadMessageLoop().Run();
}

void PostQuit(int code) {
    machine::ThreadMessageLoop().Quit(code);
}

bool PostWindowMessage(WindowHandle window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    machine::MessageLoop* loop = ProcessDesktop::Get().LoopOf(window);
    // A window with no loop, such as an unknown or destroyed one, makes the post fail.
    if (loop == nullptr) {
        return false;
    }
    // The lambda captures the window's number rather than the handle, so the window is looked up
    // again when the loop runs the message.
    loop->Post([number = WindowNumber(window), message, wParam, lParam] {
        ProcessDesktop::Get().Dispatch(number, message, wParam, lParam);
    });
    return true;
}

unsigned RegisterWindowMessageName(std::string_view name) {
    return machine::RegisteredMessage(name);
}

bool DestroyDialog(WindowHandle window) {
    return ProcessDesktop::Get().Destroy(WindowNumber(window));
}

bool ShowDialog(WindowHandle window, int showCommand) {
    return ProcessDesktop::Get().Change(window, [&](LiveWindow& live) {
        // Every show command except kSwHide counts as showing.
        live.visible = showCommand != kSwHide;
        return true;
    });
}

bool IsDialogVisible(WindowHandle window) {
    return ProcessDesktop::Get().ReadWindow(
        window, [](LiveWindow* live) { return live->visible; }, false);
}

bool SetForeground(WindowHandle window) {
    // Nothing is brought forward; the call only reports whether the window belongs to this
    // process.
    return posix::IsOwnWindow(WindowNumber(window));
}

bool SetWindowTitle(WindowHandle window, const std::string& text) {
    return ProcessDesktop::Get().Change(window, [&](LiveWindow& live) {
        live.title = text;
        return true;
    });
}

bool SetItemText(WindowHandle dialog, int id, const std::string& text) {
    return ProcessDesktop::Get().ChangeControl(dialog, id, [&](LiveWindow&, LiveControl& control) {
        control.text = text;
        return true;
    });
}

std::string GetItemText(WindowHandle dialog, int id, size_t maxUnits) {
    return ProcessDesktop::Get().ReadControl(
        dialog, id,
        [&](LiveControl* control) {
            // maxUnits counts UTF-16 units including the terminator, so the text is cut to
            // maxUnits - 1 units and zero gives an empty string. Example: 4 units on "hello" gives
            // "hel".
            return maxUnits == 0 ? std::string()
                                 : std::string(text::Utf16Prefix(control->text, maxUnits - 1));
        },
        std::string());
}

bool SetItemTextAnsi(WindowHandle dialog, int id, const std::string& text) {
    // The single-byte setter stores the same UTF-8 text as the wide one.
    return SetItemText(dialog, id, text);
}

std::string GetItemTextAnsi(WindowHandle dialog, int id, size_t bufferBytes) {
    return ProcessDesktop::Get().ReadControl(
        dialog, id, [&](LiveControl* control) { return AnsiPrefix(control->text, bufferBytes); },
        std::string());
}

bool EnableItem(WindowHandle dialog, int id, bool enable) {
    return ProcessDesktop::Get().ChangeControl(dialog, id, [&](LiveWindow&, LiveControl& control) {
        control.enabled = enable;
        return true;
    });
}

bool IsItemEnabled(WindowHandle dialog, int id) {
    return ProcessDesktop::Get().ReadControl(
        dialog, id, [](LiveControl* control) { return control->enabled; }, false);
}

bool FocusItem(WindowHandle dialog, int id) {
    return ProcessDesktop::Get().ChangeControl(dialog, id,
                                               [&](LiveWindow& window, LiveControl& control) {
                                                   // Focus is recorded on the window as the id from the
                                                   // control's source.
                                                   window.focus = control.source->id;
                                                   return true;
                                               });
}

int ListAddText(WindowHandle dialog, int id, const std::string& text) {
    int index = -1;
    ProcessDesktop::Get().ChangeControl(dialog, id, [&](LiveWindow&, LiveControl& control) {
        auto at = control.items.end();
        if (control.source->style & machine::kLbsSort) {
            // A sorted list box puts the text after any entries that compare equal ignoring ASCII
            // case; any other list box appends. Example: "apple", "Cherry" plus "banana" gives
            // index 1.
            at = std::upper_bound(control.items.begin(), control.items.end(), text,
                                  [](const std::string& a, const std::string& b) {
                                      return LowerAscii(a) < LowerAscii(b);
                                  });
        }
        index = int(at - control.items.begin());
        control.items.insert(at, text);
        // A selection at or after the insert point moves up by one to stay on the same item; -1
        // (no selection) is never moved, since index is at least 0.
        if (control.selection >= index) {
            ++control.selection;
        }
        return true;
    });
    // Stays -1 when ChangeControl does not find the control.
    return index;
}

bool ListSelect(WindowHandle dialog, int id, int index) {
    bool inRange = false;
    ProcessDesktop::Get().ChangeControl(dialog, id, [&](LiveWindow&, LiveControl& control) {
        inRange = index >= 0 && size_t(index) < control.items.size();
        // An index out of range clears the selection.
        control.selection = inRange ? index : -1;
        return true;
    });
    // The result is true for an index in range or for -1, which clears the selection on purpose.
    return inRange || index == -1;
}

int ListSelection(WindowHandle dialog, int id) {
    return ProcessDesktop::Get().ReadControl(
        dialog, id, [](LiveControl* control) { return control->selection; }, -1);
}

bool SetWindowTimer(WindowHandle window, uintptr_t id, uint32_t ms) {
    machine::MessageLoop* loop = ProcessDesktop::Get().LoopOf(window);
    if (loop == nullptr) {
        return false;
    }
    // Each expiry dispatches kWmTimer to the window by number, with the timer id as wParam.
    loop->SetTimer(WindowNumber(window), id, ms, [number = WindowNumber(window), id] {
        ProcessDesktop::Get().Dispatch(number, kWmTimer, id, 0);
    });
    return true;
}

bool KillWindowTimer(WindowHandle window, uintptr_t id) {
    machine::MessageLoop* loop = ProcessDesktop::Get().LoopOf(window);
    if (loop == nullptr) {
        return false;
    }
    // Fails only when the window has no loop; an id that was never set still reports true.
    loop->KillTimer(WindowNumber(window), id);
    return true;
}

std::optional<ScreenRect> WindowBounds(WindowHandle window) {
    return ProcessDesktop::Get().ReadWindow(
        window, [](LiveWindow* live) { return std::optional(live->bounds); },
        std::optional<ScreenRect>());
}

std::optional<ScreenRect> WorkArea() {
    const machine::WorkAreaRect area = machine::ReadWorkArea();
    // The area is always read from the machine, so this optional is never empty.
    return ScreenRect{area.left, area.top, area.right, area.bottom};
}

bool MoveWindowTo(WindowHandle window, int x, int y) {
    return ProcessDesktop::Get().Change(window, [&](LiveWindow& live) {
        // Width and height are kept and only the top-left corner moves. Example: {10,20,110,70}
        // moved to (0,0) becomes {0,0,100,50}.
        live.bounds = {x, y, x + live.bounds.right - live.bounds.left,
                       y + live.bounds.bottom - live.bounds.top};
        return true;
    });
}

std::optional<std::string> LoadResourceString(int id, size_t maxUnits) {
    const machine::ResourceScript* script = machine::ProgramResources();
    // No program resources or a zero-unit buffer gives nothing. Otherwise the string is cut to
    // maxUnits - 1 UTF-16 units, as in GetItemText.
    if (script == nullptr || maxUnits == 0) {
        return std::nullopt;
    }
    auto found = script->strings.find(id);
    if (found == script->strings.end()) {
        return std::nullopt;
    }
    return std::string(text::Utf16Prefix(found->second, maxUnits - 1));
}

}  // namespace tv::platform
