/*
 * Makes sure TvSignal2 of the current session answers the liveness probe, starting it as a child
 * process when it is silent and then probing again a bounded number of times. SignalImagePath
 * picks the image from the Vonel\Tolvane2 folder under Program Files, or from the own folder when
 * Program Files is not known.
 */
#include "keyfill/signal_start.h"

#include <chrono>
#include <thread>

#include "core/liveness/peer_probe.h"
#include "tv/platform/paths.h"
#include "tv/platform/processes.h"
#include "tv/platform/session_self.h"

namespace tv {
namespace {

constexpr char kSignalImage[] = "TvSignal2.exe";

}  // namespace

std::string SignalImagePath(const std::optional<std::string>& programFiles,
                            const std::string& ownFolder) {
    if (programFiles) {
        return platform::JoinPath(
            platform::JoinPath(platform::JoinPath(*programFiles, "Vonel"), "Tolvane2"),
            kSignalImage);
    }
    return platform::JoinPath(ownFolder, kSignalImage);
}

std::optional<std::string> GetProgramFilesPath() {
    return platform::ProgramFilesFolder();
}

int EnsureSignalRunning(const SignalStartTimings& timings) {
    const uint32_t session = platform::CurrentSessionId();
    PeerProbe probe(timings.probeWaitMs);
    if (probe.ProbePeer(ProbeTarget::kSignal, session) == 1) {
        return 1;
    }
    // When the start fails, no reprobe follows.
    if (!platform::StartChildProcessUntilIdle(
            SignalImagePath(GetProgramFilesPath(), platform::OwnExecutableFolder()),
            timings.inputIdleWaitMs)) {
        return 1;
    }
    // Each silent reprobe is followed by a pause, the last one included; the result of the
    // reprobes is not used, as 1 comes back anyway.
    for (int i = 0; i < timings.reprobes; ++i) {
        if (probe.ProbePeer(ProbeTarget::kSignal, session) == 1) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(timings.reprobePauseMs));
    }
    return 1;
}

}  // namespace tv
