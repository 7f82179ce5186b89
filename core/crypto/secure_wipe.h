#pragma once

#include <cstdint>

namespace tv {

// Zeroes n bytes, first to last, in a way the optimiser may not drop as a dead store.
// Returns buffer.
uint8_t* SecureWipe(uint8_t* buffer, uint32_t n);

}  // namespace tv
