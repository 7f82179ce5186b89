#pragma once

#include <cstdint>
#include <vector>

#include "core/crypto/byte_buffer.h"

namespace tv {

// A ByteBuffer built from bytes in one expression, for arguments and return values.
struct FilledBuffer : ByteBuffer {
    explicit FilledBuffer(const std::vector<uint8_t>& bytes) {
        assign(uint32_t(bytes.size()), bytes.data());
    }
};

inline std::vector<uint8_t> BufferBytes(const ByteBuffer& b) {
    return b.length() == 0 ? std::vector<uint8_t>{}
                           : std::vector<uint8_t>(b.data(), b.data() + b.length());
}

}  // namespace tv
