#pragma once

#include <cstdint>

namespace tv::platform {

// How the system was started, as GetSystemMetrics(SM_CLEANBOOT) reports it: 0 normal boot,
// 1 safe mode, 2 safe mode with networking. Simulated machine: the property `clean_boot`
// (missing or unreadable = 0).
uint32_t CleanBootMode();

}  // namespace tv::platform
