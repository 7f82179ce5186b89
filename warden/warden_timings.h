#pragma once

// The waits of TvWarden2 in one place. The product uses the values below; the simulated
// machine's shell takes shorter ones from TV_WARDEN_TIMINGS for tests (ParseWardenTimings).

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/channel/rdt_channel.h"
#include "core/liveness/liveness_protocol.h"

namespace tv {

struct WardenTimings {
    uint32_t firstPollMs = 3500;          // first key check of a remote-desktop session
    uint32_t nextPollMs = 10000;          // every later one
    uint32_t keyPauseMs = 500;            // after a key's device notice, before the list is updated
    uint32_t probeWaitMs = kProbeWaitMs;  // TvSignal2's answer at start
    ChannelTimings channel;               // the remote token session's channel
};

// "name=ms,name=ms,..." with the names first, next, pause, probe, attempts, openpause and
// exchange, each overriding one value of `base`. Nothing when the text is malformed.
std::optional<WardenTimings> ParseWardenTimings(std::string_view text, WardenTimings base = {});

}  // namespace tv
