#pragma once
// keyfill makes sure that TvSignal2 of its session answers the liveness probe, and starts it
// as its own child when it does not.

#include <cstdint>
#include <optional>
#include <string>

#include "core/liveness/liveness_protocol.h"

namespace tv {

struct SignalStartTimings {
    uint32_t probeWaitMs = kProbeWaitMs;
    uint32_t inputIdleWaitMs = 30000;
    int reprobes = 3;
    uint32_t reprobePauseMs = 2500;
};

// Probes TvSignal2 of the own session; when it is silent starts "TvSignal2.exe" from
// Program Files\Vonel\Tolvane2 (or the own folder when Program Files cannot be resolved),
// waits for it to be idle and probes again up to three times. Silent on every failure;
// always 1. Without Windows Sockets started nothing is probed or started.
int EnsureSignalRunning(const SignalStartTimings& timings = {});

// The Program Files folder as the shell reports it to this program; nothing when it cannot
// be resolved.
std::optional<std::string> GetProgramFilesPath();

// The TvSignal2 image: <programFiles>\Vonel\Tolvane2\TvSignal2.exe, or TvSignal2.exe in
// `ownFolder` when the Program Files folder is not known.
std::string SignalImagePath(const std::optional<std::string>& programFiles,
                            const std::string& ownFolder);

}  // namespace tv
