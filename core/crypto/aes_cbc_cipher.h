#pragma once

#include <cstdint>
#include <memory>

#include "core/crypto/byte_buffer.h"

namespace tv {

// AES-256-CBC with PKCS#7 padding under one key and one IV, on CNG (Windows) or OpenSSL 3
// (Linux); both give the same bytes.
//
// Key rule: the key material is 32 bytes; a longer key gives its first 32, a shorter one (even
// an empty one) is laid over 32 bytes of 0xFF. IV rule: the IV starts as 0x00..0x0F and the
// given bytes replace its beginning; of an IV longer than 16 bytes only the first 16 count.
class AesCbcCipher {
  public:
    // A step that fails leaves the object not ready; it never throws.
    AesCbcCipher(const ByteBuffer& key, const ByteBuffer& iv);
    ~AesCbcCipher();
    AesCbcCipher(const AesCbcCipher&) = delete;
    AesCbcCipher& operator=(const AesCbcCipher&) = delete;

    // decrypt = 0 encrypts, any other value decrypts. Every call starts from the IV given at
    // construction. Returns 1 with out replaced by the result, or 0 with out untouched.
    int crypt(int decrypt, const ByteBuffer& in, ByteBuffer& out);

    int ready() const { return ready_; }

  private:
    struct Backend;

    int ready_ = 0;
    std::unique_ptr<Backend> backend_;
    ByteBuffer iv_;
};

}  // namespace tv
