#pragma once

// The waits of TvSignal2 in one place. The product uses the values below; the simulated
// machine's shell takes shorter ones from TV_SIGNAL_TIMINGS for tests (ParseSignalTimings).

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/channel/rdt_channel.h"
#include "core/liveness/liveness_protocol.h"

namespace tv {

struct SignalTimings {
    ChannelTimings channel;                       // attempts and pauses of the channel's open
    uint32_t readCycleMs = 2500;                  // a read without a notice is started anew
    uint32_t responderWaitMs = kResponderWaitMs;  // the responder looks at its stop flag
};

// "name=ms,..." with the names attempts, openpause, cycle and responder, each overriding one
// value of `base`. Nothing when the text is malformed.
std::optional<SignalTimings> ParseSignalTimings(std::string_view text, SignalTimings base = {});

}  // namespace tv
