/*
 * Parses override text into a copy of a SignalTimings, with Field as ApplyTimingList's lookup from
 * each name to the field it writes.
 */
#include "signal/signal_timings.h"

#include "core/config/timing_list.h"

namespace tv {
namespace {

uint32_t* Field(SignalTimings& timings, std::string_view name) {
    if (name == "attempts")
        return &timings.channel.openAttempts;
    if (name == "openpause")
        return &timings.channel.openPauseMs;
    if (name == "cycle")
        return &timings.readCycleMs;
    if (name == "responder")
        return &timings.responderWaitMs;
    return nullptr;
}

}  // namespace

std::optional<SignalTimings> ParseSignalTimings(std::string_view text, SignalTimings base) {
    // Field works on the local copy, so a malformed text leaves the caller's timings untouched.
    if (!ApplyTimingList(text, [&](std::string_view name) { return Field(base, name); })) {
        return std::nullopt;
    }
    return base;
}

}  // namespace tv
