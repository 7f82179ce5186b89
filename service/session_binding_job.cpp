/*
 * Finds and binds the session for one logon record. Each pass lists the sessions and takes the
 * first active one that meets three tests: its user resolves to the job's SID, its last local or
 * remote tile holds the logon component's class id, and its LogonTime is within
 * kLogonTimeFreshSeconds of now. Binding writes the serial and slot into that session's token
 * values and restarts the per-session programs. Before Windows 8 it also deletes the user's tile
 * values. Between passes the job waits on the stop signal, so a stopping service ends the search
 * at the next pause.
 */
#include "service/session_binding_job.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "base/ascii_text.h"
#include "core/session/session_token_values.h"
#include "service/programs_in_session.h"
#include "service/remote_desktop_session.h"
#include "tv/platform/clock.h"
#include "tv/platform/registry.h"
#include "tv/platform/sessions.h"
#include "tv/platform/windows_version.h"

namespace tv::service {
namespace {

using platform::RegistryAccess;
using platform::RegistryKey;

constexpr std::string_view kLogonUiKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Authentication\\LogonUI\\";

// Session names as the system's fixed buffers hold them.
constexpr size_t kUserNameChars = 259;
constexpr size_t kDomainNameChars = 63;
constexpr size_t kTileValueBytes = 512;

// Example: Remote on an older system gives the LogonUI key plus "UserTileRemote7", and Local on
// Windows 8 or later gives it plus "UserTile". kLogonUiKey ends in a backslash, so the suffix
// becomes the last key name.
std::string TileKeyPath(TileKind kind, bool olderSystem) {
    std::string path(kLogonUiKey);
    path += kind == TileKind::Local ? "UserTile" : "UserTileRemote";
    if (olderSystem) {
        path += "7";
    }
    return path;
}

// The cheapest test runs first. User and domain are empty when unreadable and cut to the buffer
// sizes, and must resolve to the job's SID. Then either tile kind must name the component, and
// last the stored LogonTime must be fresh at this moment.
bool SessionMatches(uint32_t session, const SessionJob& job, bool olderSystem) {
    const std::string user =
        platform::SessionUserName(session).value_or("").substr(0, kUserNameChars);
    const std::string domain =
        platform::SessionDomainName(session).value_or("").substr(0, kDomainNameChars);
    if (SessionUserMatchesSid(user, domain, job.szSid) != 1) {
        return false;
    }
    const bool tile = IsLastTileProvider(job.szSid, TileKind::Local, olderSystem) == 1 ||
                      IsLastTileProvider(job.szSid, TileKind::Remote, olderSystem) == 1;
    return tile && IsLogonTimeFresh(ReadLogonTime(session), platform::UnixTimeSeconds());
}

// The first active session of the job's user whose tile and LogonTime pass; nothing when none
// does, or when the sessions cannot be listed (`listed` false).
std::optional<uint32_t> FindSession(const SessionJob& job, bool& listed) {
    auto sessions = platform::EnumerateSessions();
    listed = sessions.has_value();
    if (!sessions) {
        return std::nullopt;
    }
    const bool olderSystem = !platform::IsWindows8OrLater();
    // The first match wins: when several sessions of the user pass, only one is returned.
    for (const auto& session : *sessions) {
        if (session.state == platform::SessionState::Active &&
            SessionMatches(session.id, job, olderSystem)) {
            return session.id;
        }
    }
    return std::nullopt;
}

// A key that cannot be opened with full access is left alone, and the delete's result is ignored.
void DeleteTileValue(std::string_view keyPath, std::string_view sidText) {
    if (auto key = RegistryKey::Open(keyPath, RegistryAccess::All)) {
        key->DeleteValue(sidText);
    }
}

void BindSession(uint32_t session, const SessionJob& job, const BindingTimings& timings,
                 const StopSignal& stop) {
    WriteTokenValues(session, job.SerNr, job.SlotNo);
    if (auto classId = LogonComponentClassId()) {
        WriteLastLoggedOnProvider(session, *classId);
    }
    StopWardenInSession(session);
    // TvSignal2 is restarted only in a remote-desktop session. A set stop signal cuts the pause
    // short, but binding still goes on.
    if (IsRemoteDesktopSession(session)) {
        StopSignalInSession(session);
        StartProgramInSession(kSignalImage, session);
        stop.WaitFor(timings.signalStartPauseMs);
    }
    // Asked again: TvWarden2 starts only in a session that is not remote-desktop now.
    if (!IsRemoteDesktopSession(session)) {
        StartProgramInSession(kWardenImage, session);
    }
    if (!platform::IsWindows8OrLater()) {
        // The old tiles are not renewed by the system: a later record must not bind on them.
        DeleteTileValue(TileKeyPath(TileKind::Remote, true), job.szSid);
        DeleteTileValue(TileKeyPath(TileKind::Local, true), job.szSid);
    }
}

}  // namespace

SessionJob SessionJobFrom(LogonRecord record) {
    return SessionJob{std::move(record.szSid), std::move(record.szDomain), std::move(record.SerNr),
                      record.SlotNo};
}

int SessionUserMatchesSid(std::string_view user, std::string_view domain,
                          std::string_view sidText) {
    std::string account(domain);
    account += '\\';
    account += user;
    auto sid = platform::AccountSidText(account);
    return sid && EqualIgnoringCase(*sid, sidText) ? 1 : 0;
}

// Returns 0 when the component has no class id or the tile key cannot be opened for reading.
// Otherwise the value named by the SID is read, up to kTileValueBytes.
int IsLastTileProvider(std::string_view sidText, TileKind kind, bool olderSystem) {
    auto classId = LogonComponentClassId();
    auto key = RegistryKey::Open(TileKeyPath(kind, olderSystem), RegistryAccess::Read);
    if (!classId || !key) {
        return 0;
    }
    auto value = key->ReadString(sidText, kTileValueBytes);
    return value && EqualIgnoringCase(*value, *classId) ? 1 : 0;
}

// With the defaults this means up to 100 passes with a 3500 ms pause after each miss, about 350 s
// in all. A failed listing ends the loop at once without pausing. Every path returns 0, so the
// outcome shows only in the trace.
int findusersession(const SessionJob& job, const BindingTimings& timings, const StopSignal& stop) {
    for (uint32_t pass = 0; pass < timings.passes; ++pass) {
        bool listed = false;
        if (auto session = FindSession(job, listed)) {
            BindSession(*session, job, timings, stop);
            // Only after the values are written and the programs started, so a reader of the
            // trace sees the binding whole.
            std::printf("findusersession: session %u bound\n", unsigned(*session));
            std::fflush(stdout);
            return 0;
        }
        if (!listed || stop.WaitFor(timings.passPauseMs)) {
            break;
        }
    }
    std::printf("findusersession: no session\n");
    std::fflush(stdout);
    return 0;
}

}  // namespace tv::service
