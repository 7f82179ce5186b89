#pragma once

#include <cstdint>
#include <memory>
#include <new>

#include "core/crypto/secure_wipe.h"

namespace tv {

// A heap block for secret bytes, zeroed before it is freed. Null when the allocation failed.
class SecretBytes {
  public:
    explicit SecretBytes(uint32_t n) : bytes_(new (std::nothrow) uint8_t[n == 0 ? 1 : n]), n_(n) {}
    ~SecretBytes() {
        if (bytes_) {
            SecureWipe(bytes_.get(), n_);
        }
    }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    explicit operator bool() const { return bytes_ != nullptr; }
    uint8_t* data() { return bytes_.get(); }
    uint32_t size() const { return n_; }

  private:
    std::unique_ptr<uint8_t[]> bytes_;
    uint32_t n_;
};

}  // namespace tv
