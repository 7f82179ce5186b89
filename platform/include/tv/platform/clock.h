#pragma once

#include <cstdint>

namespace tv::platform {

// Low 32 bits of the millisecond tick count; the same clock in every process of the machine,
// so writers and readers of key event messages agree on a message's age.
uint32_t TickCount();

// Seconds since 1970-01-01 UTC.
int64_t UnixTimeSeconds();

void SleepMs(uint32_t ms);

}  // namespace tv::platform
