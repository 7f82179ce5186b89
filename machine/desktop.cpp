/*
 * Keeps the simulated machine's desktop state as plain files under the machine folder: message
 * boxes, dialog windows, tray icons, registered message names and a key-event log. It also sends
 * datagrams to Unix sockets. Text goes through EscapeDesktopText before it enters the tab- and
 * line-based formats, and through UnescapeDesktopText when read back. Readers check the recorded
 * process with DesktopProcessAlive, so a dead process's box reads as Gone and its window file is
 * deleted on read. NextDesktopNumber and RegisteredMessage take the "desktop" machine lock around
 * their read and write of shared files.
 */
#include "machine/desktop.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "base/ascii_text.h"
#include "machine/machine.h"
#include "machine/machine_lock.h"
#include "machine/machine_record.h"
#include "machine/unique_fd.h"
#include "machine/unix_address.h"

namespace tv::machine {
namespace {

// MessageBoxW's button and icon bits (MB_*) and the buttons' ids (IDOK ...), with their Win32
// values.
enum BoxTypeBits : unsigned {
    kMbOkCancel = 0x1,
    kMbAbortRetryIgnore = 0x2,
    kMbYesNoCancel = 0x3,
    kMbYesNo = 0x4,
    kMbRetryCancel = 0x5,
    kMbCancelTryContinue = 0x6,
    // The low nibble picks the buttons and the next nibble the icon; for example, 0x34 is
    // kMbIconWarning | kMbYesNo, which gives yes and no buttons with a warning icon.
    kMbButtonsMask = 0xF,
    kMbIconError = 0x10,
    kMbIconQuestion = 0x20,
    kMbIconWarning = 0x30,
    kMbIconInformation = 0x40,
    kMbIconMask = 0xF0,
};
// Ids 8 and 9 have no entry, so ButtonName returns an empty name for them.
enum ButtonId : int {
    kIdOk = 1,
    kIdCancel = 2,
    kIdAbort = 3,
    kIdRetry = 4,
    kIdIgnore = 5,
    kIdYes = 6,
    kIdNo = 7,
    kIdTryAgain = 10,
    kIdContinue = 11,
};

struct ButtonNameEntry {
    int id;
    std::string_view name;
};

// One table serves both directions, ButtonName and ButtonFromName, with lowercase names only.
constexpr std::array<ButtonNameEntry, 9> kButtonNames{{{kIdOk, "ok"},
                                                       {kIdCancel, "cancel"},
                                                       {kIdAbort, "abort"},
                                                       {kIdRetry, "retry"},
                                                       {kIdIgnore, "ignore"},
                                                       {kIdYes, "yes"},
                                                       {kIdNo, "no"},
                                                       {kIdTryAgain, "tryagain"},
                                                       {kIdContinue, "continue"}}};

// Returns fallback unless the whole text is a number: "", "12x", a value out of range, or "-3" for
// an unsigned type all give fallback. With fallback 0, "0" and bad text cannot be told apart.
template <typename Number = uintptr_t>
Number ParseNumber(std::string_view text, Number fallback = 0) {
    Number value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value
                                                                                     : fallback;
}

// Always returns at least one field, so fields[0] is safe; "a\t\tb" gives "a", "", "b", and a
// trailing separator adds an empty last field.
std::vector<std::string_view> SplitFields(std::string_view line, char separator = '\t') {
    std::vector<std::string_view> fields;
    for (;;) {
        const size_t end = line.find(separator);
        fields.push_back(line.substr(0, end));
        if (end == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(end + 1);
    }
}

// Empty lines are dropped, so a trailing newline or a blank line adds no entry, which keeps
// RegisteredMessage's indexes dense.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::string_view line : SplitFields(text, '\n')) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

// No words are written as "-", which ParseWindow reads back as no flags; read-back splits on
// commas.
std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) {
        out += (out.empty() ? "" : ",") + word;
    }
    return out.empty() ? "-" : out;
}

std::string_view Flag(bool on, std::string_view yes, std::string_view no) {
    return on ? yes : no;
}

// The numbered files of a desktop folder, by number.
std::vector<uintptr_t> NumberedFiles(const std::string& folder) {
    std::vector<uintptr_t> numbers;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (uintptr_t number = ParseNumber(entry.path().filename().string())) {
            numbers.push_back(number);
        }
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

}  // namespace

std::string EscapeDesktopText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string UnescapeDesktopText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A lone trailing backslash is kept as is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                // Unknown escapes keep the escaped character, so "\\" gives one backslash and "\x"
                // gives "x".
                out += text[i];
        }
    }
    return out;
}

// 0 means failure, so numbers start at 1: a missing file reads as "0" and yields 1. The lock spans
// both the read and the write, so two callers never get the same number.
uintptr_t NextDesktopNumber() {
    MachineLock lock("desktop");
    if (!lock.IsHeld()) {
        return 0;
    }
    const std::string path = MachinePath("desktop/next_number");
    const uintptr_t next = ParseNumber(ReadMachineFile(path).value_or("0")) + 1;
    return WriteMachineFile(path, std::to_string(next)) ? next : 0;
}

bool DesktopProcessAlive(pid_t pid) {
    // Signal 0 only checks that the process exists; EPERM means it exists under another user. pid
    // must be positive because kill with 0 or a negative pid targets a process group.
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

bool SendDesktopDatagram(const std::string& path, std::string_view datagram) {
    sockaddr_un address{};
    if (!FillUnixAddress(path, address)) {
        return false;
    }
    UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    // A datagram is sent in one call, so success means the whole datagram went out.
    return socket.valid() && ::sendto(socket.get(), datagram.data(), datagram.size(), 0,
                                      reinterpret_cast<const sockaddr*>(&address),
                                      sizeof(address)) == ssize_t(datagram.size());
}

std::string BoxPath(uintptr_t number) {
    return MachinePath("desktop/boxes/" + std::to_string(number));
}

std::string BoxSocketPath(uintptr_t number) {
    // The socket sits beside the box file, as boxes/5.sock; NumberedFiles skips it because its
    // name is not a pure number.
    return BoxPath(number) + ".sock";
}

bool WriteBox(const MessageBoxRecord& box) {
    MachineRecord record;
    record["session"] = std::to_string(box.session);
    record["pid"] = std::to_string(box.pid);
    record["owner"] = std::to_string(box.owner);
    record["type"] = std::to_string(box.type);
    // Caption and text are escaped here and unescaped in ReadBox.
    record["caption"] = EscapeDesktopText(box.caption);
    record["text"] = EscapeDesktopText(box.text);
    record["state"] = std::string(BoxStateName(box.state));
    record["answer"] = std::to_string(box.answer);
    return WriteMachineFile(BoxPath(box.number), FormatRecord(record));
}

std::optional<MessageBoxRecord> ReadBox(uintptr_t number) {
    auto text = ReadMachineFile(BoxPath(number));
    if (!text) {
        return std::nullopt;
    }
    const MachineRecord record = ParseRecord(*text);
    MessageBoxRecord box;
    box.number = number;
    box.session = RecordNumber(record, "session", 0);
    box.pid = pid_t(RecordNumber(record, "pid", 0));
    // owner is parsed directly; a missing key or bad text gives 0.
    box.owner = ParseNumber(record.count("owner") ? record.at("owner") : "0");
    box.type = RecordNumber(record, "type", 0);
    box.caption = UnescapeDesktopText(record.count("caption") ? record.at("caption") : "");
    box.text = UnescapeDesktopText(record.count("text") ? record.at("text") : "");
    box.answer = int(RecordNumber(record, "answer", 0));
    const bool answered = record.count("state") && record.at("state") == "answered";
    // Answered wins; otherwise the state comes from the process, not the file, so a stored "gone"
    // reads as Open while pid is alive.
    box.state = answered                       ? BoxState::Answered
                : DesktopProcessAlive(box.pid) ? BoxState::Open
                                               : BoxState::Gone;
    return box;
}

std::vector<MessageBoxRecord> ReadBoxes() {
    std::vector<MessageBoxRecord> boxes;
    for (uintptr_t number : NumberedFiles(MachinePath("desktop/boxes"))) {
        if (auto box = ReadBox(number)) {
            boxes.push_back(std::move(*box));
        }
    }
    return boxes;
}

// Unknown button codes, and MB_OK's 0, fall back to a single OK button.
std::vector<int> BoxButtons(unsigned type) {
    switch (type & kMbButtonsMask) {
        case kMbOkCancel:
            return {kIdOk, kIdCancel};
        case kMbAbortRetryIgnore:
            return {kIdAbort, kIdRetry, kIdIgnore};
        case kMbYesNoCancel:
            return {kIdYes, kIdNo, kIdCancel};
        case kMbYesNo:
            return {kIdYes, kIdNo};
        case kMbRetryCancel:
            return {kIdRetry, kIdCancel};
        case kMbCancelTryContinue:
            return {kIdCancel, kIdTryAgain, kIdContinue};
        default:
            return {kIdOk};
    }
}

// The answer for closing the box: Cancel when the box has it, OK for an OK-only box, else 0; for
// example, yes/no and abort/retry/ignore give 0.
int BoxCloseButton(unsigned type) {
    const std::vector<int> buttons = BoxButtons(type);
    if (std::find(buttons.begin(), buttons.end(), kIdCancel) != buttons.end()) {
        return kIdCancel;
    }
    return buttons == std::vector<int>{kIdOk} ? kIdOk : 0;
}

std::string_view BoxIconName(unsigned type) {
    switch (type & kMbIconMask) {
        case kMbIconError:
            return "error";
        case kMbIconQuestion:
            return "question";
        case kMbIconWarning:
            return "warning";
        case kMbIconInformation:
            return "information";
        default:
            return "none";
    }
}

std::string_view BoxButtonsName(unsigned type) {
    switch (type & kMbButtonsMask) {
        case kMbOkCancel:
            return "okcancel";
        case kMbAbortRetryIgnore:
            return "abortretryignore";
        case kMbYesNoCancel:
            return "yesnocancel";
        case kMbYesNo:
            return "yesno";
        case kMbRetryCancel:
            return "retrycancel";
        case kMbCancelTryContinue:
            return "canceltrycontinue";
        default:
            return "ok";
    }
}

std::string_view BoxStateName(BoxState state) {
    switch (state) {
        case BoxState::Open:
            return "open";
        case BoxState::Answered:
            return "answered";
        case BoxState::Gone:
            return "gone";
    }
    // Reached only for a value outside the enum, which reads as "open".
    return "open";
}

std::string_view ButtonName(int id) {
    for (const auto& entry : kButtonNames) {
        if (entry.id == id) {
            return entry.name;
        }
    }
    return "";
}

// Matching is exact and lowercase, so "OK" gives nothing.
std::optional<int> ButtonFromName(std::string_view name) {
    for (const auto& entry : kButtonNames) {
        if (entry.name == name) {
            return entry.id;
        }
    }
    return std::nullopt;
}

std::string WindowPath(uintptr_t number) {
    return MachinePath("desktop/windows/" + std::to_string(number));
}

// The header line has eight tab fields, for example
// "window\t1\t42\tcls\t129\tvisible\t0,0,300,200\tTitle". Each control is followed by its item
// lines, which ParseWindow attaches to the last control read.
std::string FormatWindow(const WindowRecord& window) {
    std::string text = "window\t" + std::to_string(window.session) + "\t" +
                       std::to_string(window.pid) + "\t" + EscapeDesktopText(window.className) +
                       "\t" + std::to_string(window.templateId) + "\t" +
                       std::string(Flag(window.visible, "visible", "hidden")) + "\t" +
                       std::to_string(window.left) + "," + std::to_string(window.top) + "," +
                       std::to_string(window.right) + "," + std::to_string(window.bottom) + "\t" +
                       EscapeDesktopText(window.title) + "\n";
    text += "class\t" + std::to_string(window.background) + "\n";
    for (const ControlRecord& control : window.controls) {
        text += "control\t" + std::to_string(control.id) + "\t" + control.kind + "\t" +
                std::string(Flag(control.enabled, "enabled", "disabled")) + "\t" +
                std::string(Flag(control.visible, "visible", "hidden")) + "\t" +
                std::string(Flag(control.focused, "focus", "-")) + "\t" + Joined(control.flags) +
                "\t" + std::to_string(control.selection) + "\t" + EscapeDesktopText(control.text) +
                "\n";
        for (const std::string& item : control.items) {
            text += "item\t" + std::to_string(control.id) + "\t" + EscapeDesktopText(item) + "\n";
        }
    }
    for (const MenuItemRecord& item : window.menu) {
        text += "menu\t" + std::to_string(item.command) + "\t" +
                std::string(item.separator   ? "separator"
                            : item.isDefault ? "default"
                                             : "-") +
                "\t" + EscapeDesktopText(item.text) + "\n";
    }
    return text;
}

std::optional<WindowRecord> ParseWindow(uintptr_t number, std::string_view text) {
    WindowRecord window;
    window.number = number;
    bool header = false;
    for (std::string_view line : Lines(text)) {
        const auto fields = SplitFields(line);
        // Lines with an unknown tag or the wrong field count are ignored; a later header line
        // overwrites an earlier one.
        if (fields[0] == "window" && fields.size() == 8) {
            header = true;
            window.session = ParseNumber<uint32_t>(fields[1]);
            window.pid = ParseNumber<pid_t>(fields[2]);
            window.className = UnescapeDesktopText(fields[3]);
            window.templateId = ParseNumber<int>(fields[4]);
            window.visible = fields[5] == "visible";
            // Bounds without exactly four parts leave the rectangle at its default.
            const auto bounds = SplitFields(fields[6], ',');
            if (bounds.size() == 4) {
                window.left = ParseNumber<int>(bounds[0]);
                window.top = ParseNumber<int>(bounds[1]);
                window.right = ParseNumber<int>(bounds[2]);
                window.bottom = ParseNumber<int>(bounds[3]);
            }
            window.title = UnescapeDesktopText(fields[7]);
        } else if (fields[0] == "class" && fields.size() == 2) {
            window.background = ParseNumber<intptr_t>(fields[1]);
        } else if (fields[0] == "control" && fields.size() == 9) {
            ControlRecord control;
            control.id = ParseNumber<int>(fields[1]);
            control.kind = std::string(fields[2]);
            control.enabled = fields[3] == "enabled";
            control.visible = fields[4] == "visible";
            control.focused = fields[5] == "focus";
            // "-" is Joined's mark for an empty list.
            if (fields[6] != "-") {
                for (std::string_view flag : SplitFields(fields[6], ',')) {
                    control.flags.emplace_back(flag);
                }
            }
            // An unparsable selection reads as -1, not 0.
            control.selection = ParseNumber<int>(fields[7], -1);
            control.text = UnescapeDesktopText(fields[8]);
            window.controls.push_back(std::move(control));
        } else if (fields[0] == "item" && fields.size() == 3 && !window.controls.empty()) {
            window.controls.back().items.push_back(UnescapeDesktopText(fields[2]));
        } else if (fields[0] == "menu" && fields.size() == 4) {
            window.menu.push_back({ParseNumber<unsigned>(fields[1]), UnescapeDesktopText(fields[3]),
                                   fields[2] == "separator", fields[2] == "default"});
        }
    }
    // Without a header line the window is rejected, even if other lines were parsed.
    return header ? std::optional(std::move(window)) : std::nullopt;
}

std::optional<WindowRecord> ReadWindow(uintptr_t number) {
    auto text = ReadMachineFile(WindowPath(number));
    if (!text) {
        return std::nullopt;
    }
    auto window = ParseWindow(number, *text);
    // A window of a dead process is deleted as it is read, so ReadWindows also clears out stale
    // files; a file without a header stays in place.
    if (window && !DesktopProcessAlive(window->pid)) {
        ::unlink(WindowPath(number).c_str());
        return std::nullopt;
    }
    return window;
}

std::vector<WindowRecord> ReadWindows() {
    std::vector<WindowRecord> windows;
    for (uintptr_t number : NumberedFiles(MachinePath("desktop/windows"))) {
        if (auto window = ReadWindow(number)) {
            windows.push_back(std::move(*window));
        }
    }
    return windows;
}

// verb and id are written raw, so they must hold no tab or newline for ParseRequest to find
// exactly five fields; only text is escaped.
std::string FormatRequest(const DesktopRequest& request) {
    return std::to_string(request.number) + "\t" + request.verb + "\t" +
           std::to_string(request.window) + "\t" + request.id + "\t" +
           EscapeDesktopText(request.text);
}

std::optional<DesktopRequest> ParseRequest(std::string_view datagram) {
    const auto fields = SplitFields(datagram);
    if (fields.size() != 5) {
        return std::nullopt;
    }
    return DesktopRequest{ParseNumber(fields[0]), std::string(fields[1]), ParseNumber(fields[2]),
                          std::string(fields[3]), UnescapeDesktopText(fields[4])};
}

std::string EndpointPath(pid_t pid) {
    return MachinePath("desktop/endpoints/" + std::to_string(pid));
}

std::string EndpointTakenPath(pid_t pid) {
    return EndpointPath(pid) + ".taken";
}

// The file name is "owner-id", for example 4660-1, which ReadTrayIcons splits on '-'.
std::string TrayIconPath(uintptr_t owner, unsigned id) {
    return MachinePath("desktop/tray/" + std::to_string(owner) + "-" + std::to_string(id));
}

bool WriteTrayIcon(const TrayIconRecord& icon) {
    MachineRecord record;
    record["session"] = std::to_string(icon.session);
    record["pid"] = std::to_string(icon.pid);
    record["callback"] = std::to_string(icon.callbackMessage);
    record["icon"] = std::to_string(icon.icon);
    record["tip"] = EscapeDesktopText(icon.tip);
    return WriteMachineFile(TrayIconPath(icon.owner, icon.id), FormatRecord(record));
}

std::vector<TrayIconRecord> ReadTrayIcons() {
    std::vector<TrayIconRecord> icons;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(MachinePath("desktop/tray"), error)) {
        const std::string fileName = entry.path().filename().string();
        const auto name = SplitFields(fileName, '-');
        auto text = ReadMachineFile(entry.path().string());
        // Names with other than exactly one '-' are skipped, as are unreadable files.
        if (name.size() != 2 || !text) {
            continue;
        }
        const MachineRecord record = ParseRecord(*text);
        TrayIconRecord icon;
        icon.owner = ParseNumber(name[0]);
        icon.id = ParseNumber<unsigned>(name[1]);
        icon.session = RecordNumber(record, "session", 0);
        icon.pid = pid_t(RecordNumber(record, "pid", 0));
        icon.callbackMessage = RecordNumber(record, "callback", 0);
        icon.icon = int(RecordNumber(record, "icon", 0));
        icon.tip = UnescapeDesktopText(record.count("tip") ? record.at("tip") : "");
        icons.push_back(std::move(icon));
    }
    // Directory order is unspecified, so icons are sorted by owner, then id.
    std::sort(icons.begin(), icons.end(), [](const auto& a, const auto& b) {
        return std::pair(a.owner, a.id) < std::pair(b.owner, b.id);
    });
    return icons;
}

// Names match ignoring ASCII case, and a name's id is 0xC000 plus its line index; the third name
// stored gets 0xC002. A name that is empty or holds a tab or newline gives 0, since a newline
// would split a line.
unsigned RegisteredMessage(std::string_view name) {
    constexpr unsigned kFirstRegistered = 0xC000;
    const std::string lower = LowerAscii(name);
    if (lower.empty() || lower.find_first_of("\n\t") != std::string::npos) {
        return 0;
    }
    MachineLock lock("desktop");
    const std::string path = MachinePath("desktop/messages");
    std::string text = ReadMachineFile(path).value_or("");
    const auto names = Lines(text);
    // The lookup runs even without the lock; only appending a new name needs it.
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == lower) {
            return kFirstRegistered + unsigned(i);
        }
    }
    // The whole file is rewritten with the new name last, so the new id equals the old count of
    // names.
    if (!lock.IsHeld() || !WriteMachineFile(path, text + lower + "\n")) {
        return 0;
    }
    return kFirstRegistered + unsigned(names.size());
}

bool AppendKeyEvent(const KeyEventRecord& event) {
    const std::string line =
        std::to_string(event.session) + "\t" + std::to_string(event.pid) + "\t" +
        std::to_string(event.timeMs) + "\t" + std::to_string(event.virtualKey) + "\t" +
        std::to_string(event.scanCode) + "\t" + std::string(Flag(event.up, "up", "down")) + "\t" +
        std::string(Flag(event.unicode, "unicode", "key")) + "\n";
    const std::string path = MachinePath("desktop/keys");
    std::error_code error;
    // The folder is made first so that O_CREAT works on a new machine.
    std::filesystem::create_directories(MachinePath("desktop"), error);
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    // One write of a whole line under the file's lock: readers never see half an event.
    return fd.valid() && ::flock(fd.get(), LOCK_EX) == 0 &&
           ::write(fd.get(), line.data(), line.size()) == ssize_t(line.size());
}

std::vector<KeyEventRecord> ReadKeyEvents() {
    std::vector<KeyEventRecord> events;
    const std::string text = ReadMachineFile(MachinePath("desktop/keys")).value_or("");
    for (std::string_view line : Lines(text)) {
        const auto fields = SplitFields(line);
        // Lines without exactly seven fields, for example a broken line, are skipped.
        if (fields.size() != 7) {
            continue;
        }
        // The field order matches AppendKeyEvent's line.
        events.push_back({ParseNumber<uint32_t>(fields[0]), ParseNumber<pid_t>(fields[1]),
                          ParseNumber<uint64_t>(fields[2]), ParseNumber<unsigned>(fields[3]),
                          ParseNumber<unsigned>(fields[4]), fields[5] == "up",
                          fields[6] == "unicode"});
    }
    return events;
}

// The property is "left,top,right,bottom". Any other shape leaves the default WorkAreaRect, and an
// unparsable part becomes 0.
WorkAreaRect ReadWorkArea() {
    WorkAreaRect area;
    if (auto text = MachineProperty("work_area")) {
        const auto fields = SplitFields(*text, ',');
        if (fields.size() == 4) {
            area = {ParseNumber<int>(fields[0]), ParseNumber<int>(fields[1]),
                    ParseNumber<int>(fields[2]), ParseNumber<int>(fields[3])};
        }
    }
    return area;
}

}  // namespace tv::machine
