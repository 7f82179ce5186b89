#pragma once

// The machine's time of day, in seconds since 1970 UTC. It follows the host unless a test holds
// it: a held clock stands at one second until the test moves it, so whether a stamp is 10 or 11
// seconds old when a program compares it never depends on how fast the host runs.

#include <cstdint>
#include <optional>

namespace tv::machine {

// The held second, or the host's time when the clock is not held (or the process runs on no
// machine at all).
int64_t MachineTime();

// The held second; nothing while the clock follows the host.
std::optional<int64_t> HeldMachineTime();

// Holds the clock at `seconds`; nothing lets it follow the host again.
bool HoldMachineTime(std::optional<int64_t> seconds);

}  // namespace tv::machine
