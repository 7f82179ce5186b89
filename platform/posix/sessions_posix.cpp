/*
 * Answers session queries from the machine's session and user records. Each per-session query
 * reads the session record first and yields nullopt when there is no such session. The user-based
 * queries then look up that session's logged-on user.
 */
#include "tv/platform/sessions.h"

#include "base/ascii_text.h"
#include "machine/machine_sessions.h"

namespace tv::platform {
namespace {

// The user record of the session's logged-on user, when there is one.
std::optional<machine::UserRecord> SessionUser(const machine::SessionRecord& session) {
    if (session.user.empty()) {
        return std::nullopt;
    }
    return machine::ReadUser(session.user);
}

}  // namespace

// This never yields nullopt; when there are no records it returns an empty vector.
std::optional<std::vector<SessionInfo>> EnumerateSessions() {
    std::vector<SessionInfo> sessions;
    for (const auto& record : machine::ReadSessions()) {
        sessions.push_back({record.id, SessionState(uint32_t(record.state))});
    }
    return sessions;
}

std::optional<std::string> SessionUserName(uint32_t session) {
    auto record = machine::ReadSession(session);
    if (!record) {
        return std::nullopt;
    }
    auto user = SessionUser(*record);
    // A session with no user, or whose user record cannot be read, gives an empty string rather
    // than nullopt.
    return user ? user->name : std::string();
}

std::optional<std::string> SessionDomainName(uint32_t session) {
    auto record = machine::ReadSession(session);
    if (!record) {
        return std::nullopt;
    }
    auto user = SessionUser(*record);
    return user ? user->domain : std::string();
}

std::optional<std::string> SessionWinStationName(uint32_t session) {
    auto record = machine::ReadSession(session);
    if (!record) {
        return std::nullopt;
    }
    return record->winStation;
}

std::optional<uint16_t> SessionClientProtocolType(uint32_t session) {
    auto record = machine::ReadSession(session);
    if (!record) {
        return std::nullopt;
    }
    return record->protocol;
}

std::optional<bool> SessionUserIsAdministrator(uint32_t session) {
    auto record = machine::ReadSession(session);
    if (!record) {
        return std::nullopt;
    }
    auto user = SessionUser(*record);
    // Unlike the name queries, a session without a readable user gives nullopt here.
    if (!user) {
        return std::nullopt;
    }
    return user->administrator;
}

// Accepts NAME or DOMAIN\NAME. Without a backslash the domain is empty and any domain matches;
// with one, the text before it must match case-insensitively.
std::optional<std::string> AccountSidText(std::string_view accountName) {
    std::string_view domain;
    std::string_view name = accountName;
    if (size_t slash = accountName.find('\\'); slash != std::string_view::npos) {
        domain = accountName.substr(0, slash);
        name = accountName.substr(slash + 1);
    }
    const bool anyDomain = accountName.find('\\') == std::string_view::npos;
    // The system account is answered from a constant, without reading a user record, when the
    // domain is absent or is the system domain.
    if (EqualIgnoringCase(name, machine::kSystemAccount) &&
        (anyDomain || EqualIgnoringCase(domain, machine::kSystemDomain))) {
        return std::string(machine::kSystemSid);
    }
    auto user = machine::ReadUser(name);
    // Gives nullopt when the user is unknown, the user has no SID, or a given domain differs from
    // the record's domain.
    if (!user || user->sid.empty() || (!anyDomain && !EqualIgnoringCase(domain, user->domain))) {
        return std::nullopt;
    }
    return user->sid;
}

}  // namespace tv::platform
