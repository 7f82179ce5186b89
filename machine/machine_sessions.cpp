/*
 * Maps user and session records to their files under the machine folder, converting between the
 * name=value form and UserRecord or SessionRecord, and between connection states and their names.
 * Users are filed under their lower-cased names and sessions under their decimal numbers. Listing
 * reads each file of a folder through the single-record readers and sorts the result.
 */
#include "machine/machine_sessions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>

#include "base/ascii_text.h"
#include "machine/machine.h"
#include "machine/machine_record.h"

namespace tv::machine {
namespace {

// Indexed by ConnectState's value, so the order must stay that of the enum: kStateNames[4] is
// "disconnected" for ConnectState::Disconnected = 4.
constexpr std::array<std::string_view, 10> kStateNames = {
    "active", "connected", "connectquery", "shadow", "disconnected",
    "idle",   "listen",    "reset",        "down",   "init"};

// Keeps a name inside its folder by refusing empty names, names starting with '.' (".", ".." and
// hidden files) and names holding '/'.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name.front() != '.' && name.find('/') == std::string_view::npos;
}

std::optional<MachineRecord> ReadRecord(const std::string& path) {
    auto text = ReadMachineFile(path);
    if (!text) {
        return std::nullopt;
    }
    return ParseRecord(*text);
}

std::optional<UserRecord> UserFrom(const MachineRecord& record) {
    auto name = record.find("name");
    // A record without a non-empty name is no user; the name returned is the one stored in the
    // file, in its own case.
    if (name == record.end() || name->second.empty()) {
        return std::nullopt;
    }
    UserRecord user;
    user.name = name->second;
    if (auto domain = record.find("domain"); domain != record.end()) {
        user.domain = domain->second;
    }
    if (auto sid = record.find("sid"); sid != record.end()) {
        user.sid = sid->second;
    }
    // Only the exact text "1" makes an administrator; "2" or "yes" does not.
    user.administrator = RecordNumber(record, "administrator", 0) == 1;
    return user;
}

SessionRecord SessionFrom(uint32_t id, const MachineRecord& record) {
    SessionRecord session;
    session.id = id;
    if (auto user = record.find("user"); user != record.end()) {
        session.user = user->second;
    }
    if (auto winStation = record.find("winstation"); winStation != record.end()) {
        session.winStation = winStation->second;
    }
    // A missing or malformed protocol reads as the console.
    session.protocol = uint16_t(RecordNumber(record, "protocol", kConsoleProtocol));
    if (auto state = record.find("state"); state != record.end()) {
        // A missing state keeps the default Connected, while an unknown name reads as Down.
        session.state = SessionStateFromName(state->second).value_or(ConnectState::Down);
    }
    session.locked = RecordNumber(record, "locked", 0) == 1;
    return session;
}

}  // namespace

std::optional<UserRecord> ReadUser(std::string_view name) {
    if (!IsPlainName(name)) {
        return std::nullopt;
    }
    // Lower-casing makes lookup case-insensitive: "Alice" and "alice" read the same file.
    auto record = ReadRecord(MachinePath("users/" + LowerAscii(name)));
    return record ? UserFrom(*record) : std::nullopt;
}

std::vector<UserRecord> ReadUsers() {
    std::vector<UserRecord> users;
    std::error_code ec;
    // With the error_code form, a missing users folder yields an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(MachinePath("users"), ec)) {
        if (auto user = ReadUser(entry.path().filename().string())) {
            users.push_back(std::move(*user));
        }
    }
    // Sorted byte-wise on the stored names, so upper-case names come before lower-case ones.
    std::sort(users.begin(), users.end(),
              [](const UserRecord& a, const UserRecord& b) { return a.name < b.name; });
    return users;
}

bool WriteUser(const UserRecord& user) {
    if (!IsPlainName(user.name)) {
        return false;
    }
    MachineRecord record{{"name", user.name},
                         {"domain", user.domain},
                         {"sid", user.sid},
                         {"administrator", user.administrator ? "1" : "0"}};
    // Written under the lower-cased name, which is where ReadUser looks; the record keeps the name
    // as given.
    return WriteMachineFile(MachinePath("users/" + LowerAscii(user.name)), FormatRecord(record));
}

std::optional<SessionRecord> ReadSession(uint32_t id) {
    auto record = ReadRecord(MachinePath("sessions/" + std::to_string(id)));
    if (!record) {
        return std::nullopt;
    }
    return SessionFrom(id, *record);
}

std::vector<SessionRecord> ReadSessions() {
    std::vector<SessionRecord> sessions;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(MachinePath("sessions"), ec)) {
        const std::string name = entry.path().filename().string();
        uint32_t id = 0;
        auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
        // Only file names that are wholly decimal count as sessions; any other file is skipped.
        if (error != std::errc() || end != name.data() + name.size()) {
            continue;
        }
        if (auto session = ReadSession(id)) {
            sessions.push_back(std::move(*session));
        }
    }
    std::sort(sessions.begin(), sessions.end(),
              [](const SessionRecord& a, const SessionRecord& b) { return a.id < b.id; });
    return sessions;
}

bool WriteSession(const SessionRecord& session) {
    MachineRecord record{{"user", session.user},
                         {"winstation", session.winStation},
                         {"protocol", std::to_string(session.protocol)},
                         {"state", std::string(SessionStateName(session.state))},
                         {"locked", session.locked ? "1" : "0"}};
    return WriteMachineFile(MachinePath("sessions/" + std::to_string(session.id)),
                            FormatRecord(record));
}

std::string_view SessionStateName(ConnectState state) {
    size_t index = size_t(state);
    // A value outside the table is written as "down".
    return index < kStateNames.size() ? kStateNames[index] : "down";
}

std::optional<ConnectState> SessionStateFromName(std::string_view name) {
    // Matched without regard to case: "Active" gives ConnectState::Active.
    const std::string lower = LowerAscii(name);
    for (size_t i = 0; i < kStateNames.size(); ++i) {
        if (kStateNames[i] == lower) {
            return ConnectState(i);
        }
    }
    return std::nullopt;
}

std::string SessionDataKey(uint32_t session) {
    return "Software\\Microsoft\\Windows\\CurrentVersion\\Authentication\\LogonUI\\SessionData\\" +
           std::to_string(session);
}

}  // namespace tv::machine
