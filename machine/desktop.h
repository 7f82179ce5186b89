#pragma once

// The desktops of the simulated machine's sessions, as the programs record them and tvmachine
// reads and drives them. Everything lives under $TV_MACHINE/desktop/:
//   next_number          the last number given to a box or window (machine-wide, under the
//                        "desktop" lock), so `tvmachine desktop` names them without a session
//   boxes/N              one message box (a record, see MessageBoxRecord)
//   boxes/N.sock         its answer socket (AF_UNIX datagrams "answer <button id>"), bound
//                        while the box waits
//   windows/N            one window of a program and its controls (see WindowRecord), written
//                        by the program at every change, removed when it is destroyed
//   endpoints/PID        the datagram socket through which a program with windows takes the
//                        user's requests (DesktopRequest); endpoints/PID.taken the number of the
//                        last request it took
//   tray/N-ID            a tray icon of window N (see TrayIconRecord)
//   messages             the registered window messages, one name a line (0xC000 + line)
//   keys                 the typed key events, one a line (see KeyEventRecord)
// Texts are stored and printed escaped (EscapeDesktopText), one record per line.
// Internal to the posix backend and tvmachine.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::machine {

// Backslash, tab, line feed and carriage return as \\, \t, \n, \r, so that a text stays one
// field of one line.
std::string EscapeDesktopText(std::string_view text);
std::string UnescapeDesktopText(std::string_view text);

// A fresh machine-wide number (1, 2, ...) for a box or window; 0 when the machine cannot give
// one.
uintptr_t NextDesktopNumber();

// True while the process lives.
bool DesktopProcessAlive(pid_t pid);

// A datagram to an AF_UNIX socket path; false when nobody has bound it.
bool SendDesktopDatagram(const std::string& path, std::string_view datagram);

enum class BoxState { Open, Answered, Gone };

struct MessageBoxRecord {
    uintptr_t number = 0;
    uint32_t session = 0;
    pid_t pid = 0;
    uintptr_t owner = 0;
    unsigned type = 0;
    std::string caption;
    std::string text;
    BoxState state = BoxState::Open;  // Gone: still open, but its program has ended
    int answer = 0;
};

std::string BoxPath(uintptr_t number);
std::string BoxSocketPath(uintptr_t number);
bool WriteBox(const MessageBoxRecord& box);
std::optional<MessageBoxRecord> ReadBox(uintptr_t number);
// Every box of the machine, by number.
std::vector<MessageBoxRecord> ReadBoxes();

// The buttons of a box type, in their order on the box, and the button the close box (and Esc)
// chooses: IDCANCEL when there is one, IDOK for a box with OK alone, else none (0).
std::vector<int> BoxButtons(unsigned type);
int BoxCloseButton(unsigned type);

// Names as tvmachine prints and takes them.
std::string_view BoxIconName(unsigned type);     // none|error|question|warning|information
std::string_view BoxButtonsName(unsigned type);  // ok|okcancel|yesno|...
std::string_view BoxStateName(BoxState state);   // open|answered|gone
std::string_view ButtonName(int id);             // ok|cancel|abort|retry|ignore|yes|no|...
std::optional<int> ButtonFromName(std::string_view name);

// A window as the desktop records it. Kinds of controls: text, icon, edit, button, defbutton,
// checkbox, groupbox, listbox, combobox, or the window class of another CONTROL. Flags: the
// styles that change what a user may do (password, number, readonly, sorted, notify).
struct ControlRecord {
    int id = 0;
    std::string kind;
    bool enabled = true;
    bool visible = true;
    bool focused = false;
    std::vector<std::string> flags;
    std::string text;
    std::vector<std::string> items;  // list and combo boxes
    int selection = -1;
};

struct MenuItemRecord {
    unsigned command = 0;
    std::string text;
    bool separator = false;
    bool isDefault = false;
};

struct WindowRecord {
    uintptr_t number = 0;
    uint32_t session = 0;
    pid_t pid = 0;
    std::string className;    // the template's CLASS, or "#32770" for the dialog manager's own
    intptr_t background = 0;  // the registered class's background brush value
    int templateId = 0;
    bool visible = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    std::string title;
    std::vector<ControlRecord> controls;
    std::vector<MenuItemRecord> menu;  // the popup menu it tracks, while open
};

std::string WindowPath(uintptr_t number);
std::string FormatWindow(const WindowRecord& window);
std::optional<WindowRecord> ParseWindow(uintptr_t number, std::string_view text);
// The windows of live programs, by number; records left by ended programs are removed.
std::vector<WindowRecord> ReadWindows();
std::optional<WindowRecord> ReadWindow(uintptr_t number);

// The requests a program's desktop endpoint takes (one datagram each:
// "<number>\t<verb>\t<window>\t<id>\t<escaped text>"):
//   settext W ID TEXT   the user replaced an edit field's text
//   select W ID INDEX   the user picked a list entry (LBN_SELCHANGE to a notify list)
//   click W ID          the user pressed a button (WM_COMMAND, BN_CLICKED)
//   key W enter|esc     Enter or Esc in the dialog (IsDialogMessageW)
//   command W ID        a menu command (WM_COMMAND from a menu)
//   close W             the close box (WM_CLOSE)
//   endsession W        the session ends (WM_ENDSESSION, wParam TRUE)
//   tray W ID [MSG]     the tray icon ID of W right-clicked (its callback message with
//                       WM_RBUTTONDOWN, then WM_RBUTTONUP), or only the mouse message MSG
//   broadcast 0 NAME    the registered message NAME to every top-level window
struct DesktopRequest {
    uintptr_t number = 0;
    std::string verb;
    uintptr_t window = 0;
    std::string id;
    std::string text;
};
std::string FormatRequest(const DesktopRequest& request);
std::optional<DesktopRequest> ParseRequest(std::string_view datagram);
std::string EndpointPath(pid_t pid);
std::string EndpointTakenPath(pid_t pid);

struct TrayIconRecord {
    uintptr_t owner = 0;
    unsigned id = 0;
    uint32_t session = 0;
    pid_t pid = 0;
    unsigned callbackMessage = 0;
    int icon = 0;
    std::string tip;
};
std::string TrayIconPath(uintptr_t owner, unsigned id);
bool WriteTrayIcon(const TrayIconRecord& icon);
// The icons by owner and id. As on Windows, an icon stays until it is deleted, also after its
// program ended, until the pointer passes over it (`tvmachine desktop tray-click`).
std::vector<TrayIconRecord> ReadTrayIcons();

// A registered window message's number, the same for a name in every program (ignoring case).
unsigned RegisteredMessage(std::string_view name);

struct KeyEventRecord {
    uint32_t session = 0;
    pid_t pid = 0;
    uint64_t timeMs = 0;  // CLOCK_MONOTONIC
    unsigned virtualKey = 0;
    unsigned scanCode = 0;
    bool up = false;
    bool unicode = false;  // scanCode holds the UTF-16 unit
};
bool AppendKeyEvent(const KeyEventRecord& event);
std::vector<KeyEventRecord> ReadKeyEvents();

// The desktop's work area in pixels (machine property work_area "left,top,right,bottom",
// default 0,0,1024,728: a 1024 x 768 screen above a 40-pixel taskbar).
struct WorkAreaRect {
    int left = 0, top = 0, right = 1024, bottom = 728;
};
WorkAreaRect ReadWorkArea();

}  // namespace tv::machine
