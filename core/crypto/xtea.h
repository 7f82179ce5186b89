#pragma once

#include <cstdint>

namespace tv {

// XTEA on one 64-bit block (y, z) in place, 32 cycles, 128-bit key k[0..3]. Callers load and
// store the words little-endian: y from bytes 0..3, z from bytes 4..7.
void XteaEncipher(uint32_t block[2], const uint32_t key[4]);
void XteaDecipher(uint32_t block[2], const uint32_t key[4]);

// The same on an 8-byte block and a 16-byte key as they lie in memory and on the wire.
void XteaEncipherBytes(uint8_t block[8], const uint8_t key[16]);
void XteaDecipherBytes(uint8_t block[8], const uint8_t key[16]);

}  // namespace tv
