#include "core/crypto/secure_wipe.h"

namespace tv {

uint8_t* SecureWipe(uint8_t* buffer, uint32_t n) {
    // Volatile stores are observable behaviour, so none of them can be elided.
    volatile uint8_t* p = buffer;
    for (uint32_t i = 0; i < n; ++i) {
        p[i] = 0;
    }
    return buffer;
}

}  // namespace tv
