#include <openssl/err.h>
#include <openssl/rand.h>

#include "core/crypto/random_bytes.h"

namespace tv {

// Fills the buffer in pieces of at most 2^30 bytes so each count fits RAND_bytes' int; for n =
// 2^31 + 5 the pieces are 2^30, 2^30 and 5. For n = 0 nothing is called and the result is 1.
int RandomBytes(uint8_t* buffer, uint32_t n) {
    // RAND_bytes counts in int.
    constexpr uint32_t kChunk = 1u << 30;
    for (uint32_t done = 0; done < n;) {
        const uint32_t part = n - done < kChunk ? n - done : kChunk;
        if (RAND_bytes(buffer + done, int(part)) != 1) {
            ERR_clear_error();
            return 0;
        }
        done += part;
    }
    return 1;
}

}  // namespace tv
