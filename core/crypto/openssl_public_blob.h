#pragma once

// The OpenSSL side of EccKeyPair that its tests reach: a key's public blob, so that the blob of
// a fixed key can be held to a known answer (a generated key never repeats).

#include <openssl/evp.h>

#include <cstdint>

#include "core/crypto/ecc_key_pair.h"

namespace tv {

// The key's "ECCPUBLICBLOB" as CNG exports it; false when the key has no public point.
bool ExportP521PublicBlob(const EVP_PKEY* key, uint8_t (&blob)[kEccP521PublicBlobLength]);

}  // namespace tv
