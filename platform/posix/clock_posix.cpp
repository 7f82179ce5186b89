#include "tv/platform/clock.h"

#include <time.h>

#include "machine/machine_clock.h"

namespace tv::platform {

uint32_t TickCount() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t ms = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
    return uint32_t(ms);
}

// The machine's clock, which a test may hold; the tick count stays the host's, since only ages
// in seconds are compared with stamps.
int64_t UnixTimeSeconds() {
    return machine::MachineTime();
}

void SleepMs(uint32_t ms) {
    timespec pause{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

}  // namespace tv::platform
