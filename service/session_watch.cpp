// The service's session-change handler and its watchdog's tick.
#include <chrono>

#include "core/liveness/peer_probe.h"
#include "core/session/session_token_values.h"
#include "service/programs_in_session.h"
#include "service/remote_desktop_session.h"
#include "service/sample_service.h"
#include "tv/platform/clock.h"
#include "tv/platform/session_notices.h"
#include "tv/platform/sessions.h"

namespace tv::service {
namespace {

using platform::SessionChange;

// This is the limit for IsStampSettled. Example: a stamp of 100 checked at 111 is settled, but
// checked at 110 it is not, because the distance must exceed 10.
constexpr uint64_t kSettledSeconds = 10;

}  // namespace

// The distance is taken unsigned, so a stored stamp far before or after now gives its true
// distance without signed overflow.
bool IsStampSettled(int64_t logonTime, int64_t now) {
    const uint64_t distance =
        now > logonTime ? uint64_t(now) - uint64_t(logonTime) : uint64_t(logonTime) - uint64_t(now);
    return distance > kSettledSeconds;
}

// Connect, logon and unlock stamp the session's LogonTime, which binding tests for freshness and
// the watchdog waits to settle. Disconnect, logoff and lock stop the session's programs and clear
// its token values. Other events are ignored, and the handler always returns 0.
uint32_t CSampleService::HandleSessionChange(uint32_t eventType, uint32_t session) {
    switch (SessionChange(eventType)) {
        case SessionChange::ConsoleConnect:
        case SessionChange::RemoteConnect:
        case SessionChange::SessionLogon:
        case SessionChange::SessionUnlock:
            StampLogonTime(session, platform::UnixTimeSeconds());
            break;
        case SessionChange::ConsoleDisconnect:
        case SessionChange::RemoteDisconnect:
        case SessionChange::SessionLogoff:
        case SessionChange::SessionLock:
            StopWardenInSession(session);
            if (IsRemoteDesktopSession(session)) {
                StopSignalInSession(session);
            }
            ClearTokenValues(session);
            break;
        default:
            break;
    }
    return 0;
}

void WatchdogTick(void* context) {
    static_cast<CSampleService*>(context)->WatchSessions();
}

void CSampleService::WatchSessions() {
    // A tick that cannot take the mutex within watchdogMutexWaitMs skips this round rather than
    // queueing behind a running one.
    std::unique_lock lock(*watchdogMutex_, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::milliseconds(timings_.watchdogMutexWaitMs))) {
        return;
    }
    auto sessions = platform::EnumerateSessions();
    if (!sessions) {
        return;
    }
    for (const auto& session : *sessions) {
        // Only active sessions that hold token values are checked, and only once their stamp is
        // more than 10 seconds old.
        if (session.state != platform::SessionState::Active ||
            !ReadTokenValues(session.id, kWatchdogTokenIdBytes) ||
            !IsStampSettled(ReadLogonTime(session.id), platform::UnixTimeSeconds())) {
            continue;
        }
        if (IsRemoteDesktopSession(session.id)) {
            PeerProbe probe(timings_.probeWaitMs);
            // A probe result of 0 makes the watchdog stop and restart the program.
            if (probe.ProbePeer(ProbeTarget::kSignal, session.id) == 0) {
                StopSignalInSession(session.id);
                StartProgramInSession(kSignalImage, session.id);
                // This is a plain sleep, not a wait on a stop signal, so the tick keeps the mutex
                // during it.
                platform::SleepMs(timings_.signalRestartPauseMs);
            }
        }
        PeerProbe probe(timings_.probeWaitMs);
        if (probe.ProbePeer(ProbeTarget::kWarden, session.id) == 0) {
            StopWardenInSession(session.id);
            StartProgramInSession(kWardenImage, session.id);
        }
    }
}

}  // namespace tv::service
