#pragma once

#include <cstdint>

#include "core/crypto/byte_buffer.h"

namespace tv {

constexpr uint32_t kAesKeyMaterialLength = 32;
constexpr uint32_t kAesBlockLength = 16;

// The 32 bytes of key material for a given key of any length (see AesCbcCipher).
void FillAesKeyMaterial(const ByteBuffer& key, uint8_t material[kAesKeyMaterialLength]);

// The IV block of blockLength bytes for a given IV of any length (see AesCbcCipher).
void FillAesIv(const ByteBuffer& iv, uint8_t* block, uint32_t blockLength);

}  // namespace tv
