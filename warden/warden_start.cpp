/*
 * Decides whether this instance watches at all, before any window exists. It handles "/stop",
 * allows one instance through a named mutex, prepares remote sessions, and reads the logon key.
 */
#include "warden/warden_start.h"

#include "base/ascii_text.h"
#include "core/liveness/peer_probe.h"
#include "tv/platform/paths.h"
#include "tv/platform/processes.h"
#include "tv/platform/session_self.h"
#include "tv/platform/sessions.h"

namespace tv {

bool IsStopCommand(std::string_view commandLine) {
    return EqualIgnoringCase(commandLine, "/stop");
}

// Computed on the first call and cached in a static, so the session protocol is queried only once.
int IsRemoteSession() {
    static int16_t cached = -1;
    if (cached < 0) {
        const auto protocol = platform::SessionClientProtocolType(platform::CurrentSessionId());
        cached = protocol == platform::kClientProtocolRemoteDesktop ? 1 : 0;
    }
    return cached;
}

void EnsureSignalRuns(uint32_t probeWaitMs) {
    PeerProbe probe(probeWaitMs);
    // A probe result of 1 counts as TvSignal2 already answering, and then nothing is started.
    if (probe.ProbePeer(ProbeTarget::kSignal, platform::CurrentSessionId()) == 1) {
        return;
    }
    // A user's program cannot query its session's user token, so TvSignal2 runs as this
    // program's child, with its account and session. A failure is not reported.
    platform::StartChildProcess(platform::JoinPath(platform::OwnExecutableFolder(), kSignalImage));
}

std::variant<int, WardenStart> PrepareWardenStart(
    std::string_view commandLine, const WardenTimings& timings,
    const std::function<void()>& closeRunningInstance) {
    const bool stop = IsStopCommand(commandLine);
    WardenStart start;
    start.instanceMutex = platform::NamedMutex::Create(kInstanceMutexName);
    // A mutex that is missing or already existed means another instance owns the session. "/stop"
    // then closes that instance, and a plain start does not watch.
    if (!start.instanceMutex || start.instanceMutex->AlreadyExisted()) {
        if (stop) {
            closeRunningInstance();
            return kExitStopHandled;
        }
        return kExitNotWatching;
    }
    // "/stop" with no running instance has nothing to close, yet it still ends as handled.
    if (stop) {
        return kExitStopHandled;
    }
    if (IsRemoteSession() == 1) {
        start.sockets = std::make_unique<platform::SocketsStartup>(2, 0);
        EnsureSignalRuns(timings.probeWaitMs);
    }
    auto logonKey = ReadTokenValues(platform::CurrentSessionId(), kWardenTokenIdBytes);
    // Without the session's logon key there is nothing to compare against, so this instance does
    // not watch.
    if (!logonKey) {
        return kExitNotWatching;
    }
    start.logonKey = std::move(*logonKey);
    return start;
}

}  // namespace tv
