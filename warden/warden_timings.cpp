#include "warden/warden_timings.h"

#include <charconv>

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

std::optional<WardenTimings> ParseWardenTimings(std::string_view text, WardenTimings base) {
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const size_t equals = item.find('=');
        if (equals == std::string_view::npos) {
            return std::nullopt;
        }
        uint32_t* field = Field(base, item.substr(0, equals));
        const std::string_view number = item.substr(equals + 1);
        uint32_t value = 0;
        auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (field == nullptr || number.empty() || error != std::errc() ||
            end != number.data() + number.size()) {
            return std::nullopt;
        }
        *field = value;
    }
    return base;
}

}  // namespace tv
