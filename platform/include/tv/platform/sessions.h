#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::platform {

// Connection states of a session, with the values of WTS_CONNECTSTATE_CLASS.
enum class SessionState : uint32_t {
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

struct SessionInfo {
    uint32_t id = 0;
    SessionState state = SessionState::Down;
};

// Client protocol types as WTSClientProtocolType reports them.
inline constexpr uint16_t kClientProtocolConsole = 0;
inline constexpr uint16_t kClientProtocolRemoteDesktop = 2;

// The sessions of the local machine in the system's order; nothing when they cannot be listed.
std::optional<std::vector<SessionInfo>> EnumerateSessions();

// Names of a session's user, its domain and its WinStation (UTF-8). A failed query gives
// nothing; a session without a user gives empty names.
std::optional<std::string> SessionUserName(uint32_t session);
std::optional<std::string> SessionDomainName(uint32_t session);
std::optional<std::string> SessionWinStationName(uint32_t session);

// 0 console, 2 remote desktop; nothing when the query fails.
std::optional<uint16_t> SessionClientProtocolType(uint32_t session);

// Whether the user logged on to the session is an administrator: BUILTIN\Administrators
// enabled or deny-only in the user's token (a member whose rights user account control filtered
// out counts). Nothing when the session has no user token (no user, no such session).
std::optional<bool> SessionUserIsAdministrator(uint32_t session);

// The SID in its string form ("S-1-5-21-...") of an account named "DOMAIN\user" or "user";
// nothing when the account is unknown.
std::optional<std::string> AccountSidText(std::string_view accountName);

}  // namespace tv::platform
