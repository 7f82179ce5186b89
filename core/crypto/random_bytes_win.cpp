#include "core/crypto/cng_handles.h"
#include "core/crypto/random_bytes.h"

namespace tv {

// Opens the RNG provider on each call and closes it on return; when the provider cannot be opened
// the answer is 0.
int RandomBytes(uint8_t* buffer, uint32_t n) {
    const CngAlgorithm algorithm = OpenCngAlgorithm(BCRYPT_RNG_ALGORITHM);
    if (!algorithm) {
        return 0;
    }
    return BCRYPT_SUCCESS(BCryptGenRandom(algorithm.get(), buffer, n, 0)) ? 1 : 0;
}

}  // namespace tv
