/*
 * Each store goes through a volatile pointer, one byte at a time. The string and vector forms
 * resize to their capacity before zeroing, which leaves them full-length and all zero.
 */
#include "secret_wipe.h"

namespace tv::platform::secret {

void Wipe(void* data, size_t size) {
    volatile auto* p = static_cast<uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        p[i] = 0;
    }
}

void Wipe(std::string& text) {
    text.resize(text.capacity());
    Wipe(text.data(), text.size());
}

void Wipe(std::vector<uint8_t>& bytes) {
    bytes.resize(bytes.capacity());
    Wipe(bytes.data(), bytes.size());
}

}  // namespace tv::platform::secret
