/*
 * Implements the XTEA block cipher over 32-bit words. Byte-level wrappers load the 16-byte key and
 * the 8-byte block little-endian, run one direction and store the words back in place.
 */
#include "core/crypto/xtea.h"

#include "core/crypto/little_endian.h"

namespace tv {
namespace {

constexpr uint32_t kDelta = 0x9E3779B9;
constexpr int kCycles = 32;

uint32_t Mix(uint32_t w) {
    return ((w << 4) ^ (w >> 5)) + w;
}

void LoadKey(const uint8_t bytes[16], uint32_t key[4]) {
    for (int i = 0; i < 4; ++i) {
        key[i] = LoadLe32(bytes + 4 * i);
    }
}

}  // namespace

void XteaEncipher(uint32_t block[2], const uint32_t key[4]) {
    uint32_t y = block[0];
    uint32_t z = block[1];
    uint32_t sum = 0;
    for (int i = 0; i < kCycles; ++i) {
        // y takes its round key index from sum before the increment, and z takes its index from
        // bits 11 and 12 of sum after it.
        y += Mix(z) ^ (sum + key[sum & 3]);
        sum += kDelta;
        z += Mix(y) ^ (sum + key[(sum >> 11) & 3]);
    }
    block[0] = y;
    block[1] = z;
}

void XteaDecipher(uint32_t block[2], const uint32_t key[4]) {
    uint32_t y = block[0];
    uint32_t z = block[1];
    // Starts from the sum that the encipher loop ends with, modulo 2^32, and undoes its steps in
    // reverse order: z first, then sum, then y.
    uint32_t sum = kDelta * kCycles;
    for (int i = 0; i < kCycles; ++i) {
        z -= Mix(y) ^ (sum + key[(sum >> 11) & 3]);
        sum -= kDelta;
        y -= Mix(z) ^ (sum + key[sum & 3]);
    }
    block[0] = y;
    block[1] = z;
}

void XteaEncipherBytes(uint8_t block[8], const uint8_t key[16]) {
    uint32_t k[4];
    LoadKey(key, k);
    uint32_t words[2] = {LoadLe32(block), LoadLe32(block + 4)};
    XteaEncipher(words, k);
    StoreLe32(block, words[0]);
    StoreLe32(block + 4, words[1]);
}

void XteaDecipherBytes(uint8_t block[8], const uint8_t key[16]) {
    uint32_t k[4];
    LoadKey(key, k);
    uint32_t words[2] = {LoadLe32(block), LoadLe32(block + 4)};
    XteaDecipher(words, k);
    StoreLe32(block, words[0]);
    StoreLe32(block + 4, words[1]);
}

}  // namespace tv
