#include "core/crypto/byte_buffer.h"

#include <cstdlib>
#include <cstring>

namespace tv {

ByteBuffer::~ByteBuffer() {
    std::free(data_);
}

bool ByteBuffer::assign(uint32_t n, const uint8_t* source) {
    // calloc(0) may return null or a unique pointer; ask for one byte so that an empty
    // assignment still leaves a valid, non-null buffer like any other.
    auto* fresh = static_cast<uint8_t*>(std::calloc(n == 0 ? 1 : n, 1));
    if (fresh == nullptr) {
        return false;
    }
    if (n != 0) {
        std::memcpy(fresh, source, n);
    }
    std::free(data_);
    data_ = fresh;
    length_ = n;
    return true;
}

}  // namespace tv
