#pragma once

#include <cstdint>

namespace tv {

// Fills n bytes from the platform's cryptographic generator. Returns 1, or 0 when the
// generator failed; the bytes are then not to be used.
int RandomBytes(uint8_t* buffer, uint32_t n);

}  // namespace tv
