#pragma once

#include <cstdint>

namespace tv::platform {

// The session the calling process runs in (0 for services).
uint32_t CurrentSessionId();

}  // namespace tv::platform
