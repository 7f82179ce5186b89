#pragma once

#include <cstdint>

namespace tv {

// The session changes that end the per-session programs' windows: console and remote
// disconnect, log-off and lock (codes 2, 4, 6 and 7); every other code is ignored.
bool EndsOnSessionChange(uint32_t code);

}  // namespace tv
