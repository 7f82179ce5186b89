#pragma once

#include <cstdint>
#include <string>

namespace tv::platform {

// The address the suite calls "127.0.0.1". On Windows it is that address; on the simulated
// machine it is 127.77.X.1 (X a setting of the machine) so that machines run side by side.
// Host byte order.
uint32_t LoopbackAddress();
std::string LoopbackAddressText();

}  // namespace tv::platform
