#pragma once

// Users and sessions of the simulated machine: $TV_MACHINE/users/<name lower-cased> and
// $TV_MACHINE/sessions/<number>, each a record of "name=value" lines. Internal to the posix
// backend and tvmachine.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::machine {

// A session's connection state, with the values of WTS_CONNECTSTATE_CLASS.
enum class ConnectState : uint32_t {
    Active = 0,
    Connected = 1,
    ConnectQuery = 2,
    Shadow = 3,
    Disconnected = 4,
    Idle = 5,
    Listen = 6,
    Reset = 7,
    Down = 8,
    Init = 9,
};

// The session's client protocol, as WTSClientProtocolType reports it.
inline constexpr uint16_t kConsoleProtocol = 0;
inline constexpr uint16_t kRemoteDesktopProtocol = 2;

struct UserRecord {
    std::string name;
    std::string domain;
    std::string sid;
    bool administrator = false;
};

struct SessionRecord {
    uint32_t id = 0;
    std::string user;  // empty: nobody logged on
    std::string winStation;
    uint16_t protocol = kConsoleProtocol;
    ConnectState state = ConnectState::Connected;
    bool locked = false;
};

// The LocalSystem account of the machine: the service and the processes marked as system.
inline constexpr std::string_view kSystemAccount = "SYSTEM";
inline constexpr std::string_view kSystemDomain = "NT AUTHORITY";
inline constexpr std::string_view kSystemSid = "S-1-5-18";

std::optional<UserRecord> ReadUser(std::string_view name);
std::vector<UserRecord> ReadUsers();
bool WriteUser(const UserRecord& user);

std::optional<SessionRecord> ReadSession(uint32_t id);
std::vector<SessionRecord> ReadSessions();  // by number
bool WriteSession(const SessionRecord& session);

std::string_view SessionStateName(ConnectState state);
std::optional<ConnectState> SessionStateFromName(std::string_view name);

// HKLM key of the session's LogonUI SessionData values, as a registry key path.
std::string SessionDataKey(uint32_t session);

}  // namespace tv::machine
