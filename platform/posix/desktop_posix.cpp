/*
 * Keeps the simulated desktop's message boxes as record files under desktop/boxes, one file per
 * box number, each with a socket file beside it. Numbers come from a counter file that is
 * incremented under the desktop machine lock. Reading a box works out whether it is open, answered
 * or gone from the stored state and from whether the box's process still lives. The remaining
 * helpers turn message-box type bits and button ids into the names the records and tools use, and
 * back again. Free text is escaped so that a record value holds no tab or line break.
 */
#include "desktop_posix.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "machine_lock_posix.h"
#include "machine_posix.h"
#include "machine_record_posix.h"
#include "tv/platform/message_box.h"
#include "unique_fd.h"

namespace tv::platform::posix {
namespace {

struct ButtonNameEntry {
    int id;
    std::string_view name;
};

// One entry per button id; ButtonName and ButtonFromName search it linearly, each in its own
// direction.
constexpr std::array<ButtonNameEntry, 9> kButtonNames{{{kIdOk, "ok"},
                                                       {kIdCancel, "cancel"},
                                                       {kIdAbort, "abort"},
                                                       {kIdRetry, "retry"},
                                                       {kIdIgnore, "ignore"},
                                                       {kIdYes, "yes"},
                                                       {kIdNo, "no"},
                                                       {kIdTryAgain, "tryagain"},
                                                       {kIdContinue, "continue"}}};

// Accepts only a decimal number that fills the whole text; an empty text, a partial parse such as
// "12.sock" or an overflow gives 0, which callers take as no number.
uintptr_t ParseNumber(std::string_view text) {
    uintptr_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

// Used for caption and text in WriteBox. Backslashes are doubled so that UnescapeDesktopText can
// tell a literal backslash from an escape: a tab becomes \t, and a backslash followed by t becomes
// \\t.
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

// Reverses EscapeDesktopText. An unknown escape keeps the character after the backslash, and a
// lone backslash at the very end is kept as it is.
std::string UnescapeDesktopText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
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
                out += text[i];
        }
    }
    return out;
}

// The read and the write of desktop/next_number both happen under the "desktop" lock. A missing or
// malformed counter counts as 0, so the next number is 1. The result 0 means failure: either the
// lock was not held or the write failed.
uintptr_t NextDesktopNumber() {
    MachineLock lock("desktop");
    if (!lock.IsHeld()) {
        return 0;
    }
    const std::string path = MachinePath("desktop/next_number");
    const uintptr_t next = ParseNumber(ReadMachineFile(path).value_or("0")) + 1;
    return WriteMachineFile(path, std::to_string(next)) ? next : 0;
}

// Signal 0 only tests whether the process exists. EPERM means it exists but cannot be signalled,
// so it counts as alive. A pid of 0 or less is never alive, which also keeps kill from addressing
// a process group.
bool DesktopProcessAlive(pid_t pid) {
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// The path must fit in sun_path together with its terminating null. Each datagram uses a fresh
// unbound socket, and success means the whole datagram was sent.
bool SendDesktopDatagram(const std::string& path, std::string_view datagram) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    return socket.valid() && ::sendto(socket.get(), datagram.data(), datagram.size(), 0,
                                      reinterpret_cast<const sockaddr*>(&address),
                                      sizeof(address)) == ssize_t(datagram.size());
}

std::string BoxPath(uintptr_t number) {
    return MachinePath("desktop/boxes/" + std::to_string(number));
}

std::string BoxSocketPath(uintptr_t number) {
    return BoxPath(number) + ".sock";
}

// The state is written by name; caption and text are escaped so that each stays a single record
// value.
bool WriteBox(const MessageBoxRecord& box) {
    MachineRecord record;
    record["session"] = std::to_string(box.session);
    record["pid"] = std::to_string(box.pid);
    record["owner"] = std::to_string(box.owner);
    record["type"] = std::to_string(box.type);
    record["caption"] = EscapeDesktopText(box.caption);
    record["text"] = EscapeDesktopText(box.text);
    record["state"] = std::string(BoxStateName(box.state));
    record["answer"] = std::to_string(box.answer);
    return WriteMachineFile(BoxPath(box.number), FormatRecord(record));
}

// Missing fields default to 0 or an empty text. Only "answered" is taken from the stored state;
// otherwise a live process gives Open and a dead or zero pid gives Gone.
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
    box.owner = ParseNumber(record.count("owner") ? record.at("owner") : "0");
    box.type = RecordNumber(record, "type", 0);
    box.caption = UnescapeDesktopText(record.count("caption") ? record.at("caption") : "");
    box.text = UnescapeDesktopText(record.count("text") ? record.at("text") : "");
    box.answer = int(RecordNumber(record, "answer", 0));
    const bool answered = record.count("state") && record.at("state") == "answered";
    box.state = answered                       ? BoxState::Answered
                : DesktopProcessAlive(box.pid) ? BoxState::Open
                                               : BoxState::Gone;
    return box;
}

std::vector<MessageBoxRecord> ReadBoxes() {
    std::vector<uintptr_t> numbers;
    std::error_code error;
    // With the error_code overload, a missing boxes folder yields no entries instead of throwing.
    for (const auto& entry :
         std::filesystem::directory_iterator(MachinePath("desktop/boxes"), error)) {
        // Names that are not whole numbers, such as the .sock files, parse to 0 and are skipped.
        if (uintptr_t number = ParseNumber(entry.path().filename().string())) {
            numbers.push_back(number);
        }
    }
    std::sort(numbers.begin(), numbers.end());
    std::vector<MessageBoxRecord> boxes;
    for (uintptr_t number : numbers) {
        // A box file that vanished between listing and reading is left out.
        if (auto box = ReadBox(number)) {
            boxes.push_back(std::move(*box));
        }
    }
    return boxes;
}

// Any button value not listed here, including the OK-only one, gives OK alone.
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

// The answer that closing the box gives: Cancel whenever it is one of the buttons, OK for an
// OK-only box, and 0 otherwise (for example yes/no or abort/retry/ignore).
int BoxCloseButton(unsigned type) {
    const std::vector<int> buttons = BoxButtons(type);
    if (std::find(buttons.begin(), buttons.end(), kIdCancel) != buttons.end()) {
        return kIdCancel;
    }
    return buttons == std::vector<int>{kIdOk} ? kIdOk : 0;
}

// Any other icon bits, including none, give "none".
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

// The return after the switch covers values outside the enum.
std::string_view BoxStateName(BoxState state) {
    switch (state) {
        case BoxState::Open:
            return "open";
        case BoxState::Answered:
            return "answered";
        case BoxState::Gone:
            return "gone";
    }
    return "open";
}

// Empty for an id that is not in the table.
std::string_view ButtonName(int id) {
    for (const auto& entry : kButtonNames) {
        if (entry.id == id) {
            return entry.name;
        }
    }
    return "";
}

// Exact, case-sensitive match; nothing for an unknown name.
std::optional<int> ButtonFromName(std::string_view name) {
    for (const auto& entry : kButtonNames) {
        if (entry.name == name) {
            return entry.id;
        }
    }
    return std::nullopt;
}

}  // namespace tv::platform::posix
