#pragma once

#include <cstdint>
#include <memory>

#include "core/crypto/byte_buffer.h"

namespace tv {

// The public key blob of an ECDH P-521 key ("ECCPUBLICBLOB"): u32 magic, u32 key length 66
// (both little-endian), then X and Y, 66 bytes each, most significant byte first.
constexpr uint32_t kEccP521PublicMagic = 0x354B4345;
constexpr uint32_t kEccP521KeyLength = 66;
constexpr uint32_t kEccP521PublicBlobLength = 8 + 2 * kEccP521KeyLength;
constexpr int kEccP521Bits = 521;

// The session key: SHA-1 of the shared x coordinate (66 bytes, most significant first).
constexpr uint32_t kEccSessionKeyLength = 20;

// The local side of an ECDH P-521 key agreement, on CNG (Windows) or OpenSSL 3 (Linux).
class EccKeyPair {
  public:
    // Opens the provider; when that fails it prints "provider error" and every operation
    // answers 0.
    EccKeyPair();
    ~EccKeyPair();
    EccKeyPair(const EccKeyPair&) = delete;
    EccKeyPair& operator=(const EccKeyPair&) = delete;

    // Replaces the own key by a fresh pair of the given size (the curve takes 521 only).
    int generate(int bits);

    // out = the own public key blob (140 bytes); 0 with out untouched before generate.
    int exportPublicBlob(ByteBuffer& out);

    // out = the 20-byte session key agreed with the peer's public key blob; 0 with out
    // untouched when the blob is not a valid P-521 public key or there is no own key.
    int deriveSessionKey(const ByteBuffer& peerBlob, ByteBuffer& out);

  private:
    struct Backend;

    std::unique_ptr<Backend> backend_;
};

}  // namespace tv
