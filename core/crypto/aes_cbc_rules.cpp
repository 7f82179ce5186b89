#include "core/crypto/aes_cbc_rules.h"

#include <algorithm>
#include <cstring>

namespace tv {

void FillAesKeyMaterial(const ByteBuffer& key, uint8_t material[kAesKeyMaterialLength]) {
    std::memset(material, 0xFF, kAesKeyMaterialLength);
    const uint32_t n = std::min(key.length(), kAesKeyMaterialLength);
    if (n != 0) {
        std::memcpy(material, key.data(), n);
    }
}

void FillAesIv(const ByteBuffer& iv, uint8_t* block, uint32_t blockLength) {
    for (uint32_t i = 0; i < blockLength; ++i) {
        block[i] = uint8_t(i);
    }
    const uint32_t n = std::min(iv.length(), blockLength);
    if (n != 0) {
        std::memcpy(block, iv.data(), n);
    }
}

}  // namespace tv
