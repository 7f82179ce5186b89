#pragma once

#include <cstdint>

namespace tv::platform {

// A wait without time limit (INFINITE).
inline constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

}  // namespace tv::platform
