/*
 * Parses a timing list into a copy of the base timings, resolving each name to a pointer at one of
 * its fields. ApplyTimingList writes the values through those pointers, and a failed list yields
 * nothing.
 */
#include "warden/warden_timings.h"

#include "core/config/timing_list.h"

namespace tv {
namespace {

uint32_t* Field(WardenTimings& timings, std::string_view name) {
    if (name == "first")
        return &timings.firstPollMs;
    if (name == "next")
        return &timings.nextPollMs;
    if (name == "pause")
        return &timings.keyPauseMs;
    if (name == "probe")
        return &timings.probeWaitMs;
    if (name == "attempts")
        return &timings.channel.openAttempts;
    if (name == "openpause")
        return &timings.channel.openPauseMs;
    if (name == "exchange")
        return &timings.channel.exchangeWaitMs;
    return nullptr;
}

}  // namespace

// Taking base by value leaves the caller's timings untouched, so the returned copy holds the
// defaults plus the overrides.
std::optional<WardenTimings> ParseWardenTimings(std::string_view text, WardenTimings base) {
    if (!ApplyTimingList(text, [&](std::string_view name) { return Field(base, name); })) {
        return std::nullopt;
    }
    return base;
}

}  // namespace tv
