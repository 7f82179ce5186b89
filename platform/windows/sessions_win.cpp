/*
 * Reads facts about terminal-services sessions on this machine: the session list, text properties
 * and client protocol of one session, whether its user is an administrator, and the SID text of an
 * account name. Buffers that Win32 allocates are held in WtsBuffer or LocalBuffer, so they are
 * freed on every return path. A failing query yields an empty optional, except that an unreadable
 * linked token counts as not administrator.
 */
#include "tv/platform/sessions.h"

#include <windows.h>

#include <sddl.h>
#include <wtsapi32.h>

#include <vector>

#include "scoped_handle_win.h"
#include "wide_text_win.h"

namespace tv::platform {
namespace {

// receive empties the buffer and hands its slot to the query; success with a null buffer is
// treated as failure too.
std::optional<std::string> QueryText(uint32_t session, WTS_INFO_CLASS what) {
    win::WtsBuffer<wchar_t> buffer;
    DWORD bytes = 0;
    if (!::WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, session, what, buffer.receive(),
                                       &bytes) ||
        buffer.get() == nullptr) {
        return std::nullopt;
    }
    return win::Narrow(buffer.get());
}

// BUILTIN\Administrators enabled, or deny-only as user account control leaves it in the
// filtered token of a member, among the token's groups.
bool HasAdministratorsGroup(HANDLE token) {
    // The first call only asks for the size and is expected to fail; a size of 0 means even that
    // failed.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
    if (size == 0) {
        return false;
    }
    std::vector<BYTE> buffer(size);
    if (!::GetTokenInformation(token, TokenGroups, buffer.data(), size, &size)) {
        return false;
    }
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof(sid);
    if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &sidSize)) {
        return false;
    }
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
        const SID_AND_ATTRIBUTES& group = groups->Groups[i];
        if (::EqualSid(group.Sid, sid) &&
            (group.Attributes & (SE_GROUP_ENABLED | SE_GROUP_USE_FOR_DENY_ONLY)) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::vector<SessionInfo>> EnumerateSessions() {
    win::WtsBuffer<WTS_SESSION_INFOW> list;
    DWORD count = 0;
    // Reserved must be 0 and version 1; each entry's id and connect state are copied before the
    // list is freed on return.
    if (!::WTSEnumerateSessionsW(WTS_CURRENT_SERVER_HANDLE, 0, 1, list.receive(), &count)) {
        return std::nullopt;
    }
    std::vector<SessionInfo> sessions;
    for (DWORD i = 0; i < count; ++i) {
        sessions.push_back({list.get()[i].SessionId, SessionState(list.get()[i].State)});
    }
    return sessions;
}

std::optional<std::string> SessionUserName(uint32_t session) {
    return QueryText(session, WTSUserName);
}

std::optional<std::string> SessionDomainName(uint32_t session) {
    return QueryText(session, WTSDomainName);
}

std::optional<std::string> SessionWinStationName(uint32_t session) {
    return QueryText(session, WTSWinStationName);
}

std::optional<uint16_t> SessionClientProtocolType(uint32_t session) {
    win::WtsBuffer<USHORT> buffer;
    DWORD bytes = 0;
    // The protocol comes back as a USHORT through the text-buffer parameter, hence the cast; fewer
    // than two bytes counts as failure.
    if (!::WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, session, WTSClientProtocolType,
                                       reinterpret_cast<LPWSTR*>(buffer.receive()), &bytes) ||
        buffer.get() == nullptr || bytes < sizeof(USHORT)) {
        return std::nullopt;
    }
    return uint16_t(*buffer.get());
}

std::optional<bool> SessionUserIsAdministrator(uint32_t session) {
    win::OwnedHandle token;
    // Empty here means no user token could be had for the session.
    if (!::WTSQueryUserToken(session, token.receive())) {
        return std::nullopt;
    }
    if (HasAdministratorsGroup(token.get())) {
        return true;
    }
    // A filtered token links to the full one of the same logon.
    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    // If the linked token cannot be read, the answer is false rather than unknown.
    if (!::GetTokenInformation(token.get(), TokenLinkedToken, &linked, sizeof(linked), &size)) {
        return false;
    }
    // The linked token handle is owned here and closed on return.
    win::OwnedHandle full(linked.LinkedToken);
    return HasAdministratorsGroup(full.get());
}

std::optional<std::string> AccountSidText(std::string_view accountName) {
    const std::wstring name = win::Wide(accountName);
    DWORD sidSize = 0;
    DWORD domainSize = 0;
    SID_NAME_USE use{};
    // The first call, with no buffers, must fail with ERROR_INSUFFICIENT_BUFFER to yield both
    // sizes; success or any other error gives up.
    if (::LookupAccountNameW(nullptr, name.c_str(), nullptr, &sidSize, nullptr, &domainSize,
                             &use) ||
        ::GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        return std::nullopt;
    }
    std::vector<BYTE> sid(sidSize);
    std::vector<wchar_t> domain(domainSize + 1);
    if (!::LookupAccountNameW(nullptr, name.c_str(), sid.data(), &sidSize, domain.data(),
                              &domainSize, &use)) {
        return std::nullopt;
    }
    win::LocalBuffer<wchar_t> text;
    // The string form is allocated with LocalAlloc and freed by LocalBuffer after it is narrowed.
    if (!::ConvertSidToStringSidW(sid.data(), text.receive())) {
        return std::nullopt;
    }
    return win::Narrow(text.get());
}

}  // namespace tv::platform
