#pragma once

// The text form of the machine's small records (users, sessions, processes): one "name=value"
// line per field. Internal to the posix backend and tvmachine.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tv::machine {

using MachineRecord = std::map<std::string, std::string, std::less<>>;

MachineRecord ParseRecord(std::string_view text);
std::string FormatRecord(const MachineRecord& record);

// A field as an unsigned 32-bit decimal; `fallback` when missing or malformed.
uint32_t RecordNumber(const MachineRecord& record, std::string_view field, uint32_t fallback);

}  // namespace tv::machine
