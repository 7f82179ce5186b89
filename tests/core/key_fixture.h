#pragma once

// Puts keys where the backend's key library finds them: the simulated machine's port 85 on
// Linux, the stand-in DLL's key file on Windows.

#include <cstdint>

#include "machine/simulated_key.h"

namespace tv::test {

// Replaces all keys by `keys` and makes `accessCode` the code the library accepts.
void SetKeys(const standin::SimulatedKey* keys, int count, int32_t accessCode);

}  // namespace tv::test
