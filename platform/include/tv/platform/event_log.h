#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tv::platform {

enum class EventType { Error, Warning, Information };

// Writes one event of `source` to the Windows event log (ReportEventW: category 0, no user
// SID, no raw data). On the simulated machine it appends one line to $TV_MACHINE/eventlog:
// "<unix seconds>\t<source>\t<error|warning|information>\t<event id>\t<strings joined by " | ">"
// with control characters turned into blanks, so a record is always one line.
// False when the source cannot be registered or the event not written.
bool WriteEventLog(std::string_view source, EventType type, uint32_t eventId,
                   const std::vector<std::string>& strings);

}  // namespace tv::platform
