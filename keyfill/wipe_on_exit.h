#pragma once

#include <cstddef>
#include <cstdint>

#include "core/crypto/byte_buffer.h"
#include "core/crypto/secure_wipe.h"

namespace tv {

// Wipes a buffer that held a secret when the scope ends, before the buffer itself is freed:
// declare it after the buffer.
class WipeOnExit {
  public:
    WipeOnExit(void* bytes, size_t n) : bytes_(static_cast<uint8_t*>(bytes)), n_(n) {}
    explicit WipeOnExit(ByteBuffer& buffer) : buffer_(&buffer) {}
    ~WipeOnExit() {
        if (buffer_ != nullptr) {
            SecureWipe(buffer_->data(), buffer_->length());
        } else {
            SecureWipe(bytes_, uint32_t(n_));
        }
    }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

  private:
    uint8_t* bytes_ = nullptr;
    size_t n_ = 0;
    ByteBuffer* buffer_ = nullptr;
};

}  // namespace tv
