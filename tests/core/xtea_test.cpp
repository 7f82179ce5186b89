/*
 * Checks the XTEA word and byte entry points in three ways. The word form must match fixed
 * vectors, the byte form must equal the word form on little-endian words, and decipher must invert
 * encipher over 1000 pseudo-random keys and blocks.
 */
#include "core/crypto/xtea.h"

#include <gtest/gtest.h>

#include <array>

namespace tv {
namespace {

// Published XTEA test vectors (32 cycles; key and blocks as big-endian 32-bit words).
struct Vector {
    uint32_t key[4];
    uint32_t plain[2];
    uint32_t cipher[2];
};

// Each entry is enciphered and then deciphered in place; the third and sixth entries give the
// cipher text 0x41414141 pairs.
constexpr Vector kVectors[] = {
    {{0x00010203, 0x04050607, 0x08090a0b, 0x0c0d0e0f},
     {0x41424344, 0x45464748},
     {0x497df3d0, 0x72612cb5}},
    {{0x00010203, 0x04050607, 0x08090a0b, 0x0c0d0e0f},
     {0x41414141, 0x41414141},
     {0xe78f2d13, 0x744341d8}},
    {{0x00010203, 0x04050607, 0x08090a0b, 0x0c0d0e0f},
     {0x5a5b6e27, 0x8948d77f},
     {0x41414141, 0x41414141}},
    {{0x00000000, 0x00000000, 0x00000000, 0x00000000},
     {0x41424344, 0x45464748},
     {0xa0390589, 0xf8b8efa5}},
    {{0x00000000, 0x00000000, 0x00000000, 0x00000000},
     {0x41414141, 0x41414141},
     {0xed23375a, 0x821a8c2d}},
    {{0x00000000, 0x00000000, 0x00000000, 0x00000000},
     {0x70e1225d, 0x6e4e7655},
     {0x41414141, 0x41414141}},
};

TEST(Xtea, PublishedVectors) {
    for (const auto& v : kVectors) {
        uint32_t block[2] = {v.plain[0], v.plain[1]};
        XteaEncipher(block, v.key);
        EXPECT_EQ(block[0], v.cipher[0]);
        EXPECT_EQ(block[1], v.cipher[1]);
        XteaDecipher(block, v.key);
        EXPECT_EQ(block[0], v.plain[0]);
        EXPECT_EQ(block[1], v.plain[1]);
    }
}

TEST(Xtea, BytesAreLittleEndianWords) {
    // Key bytes 0..15 read as little-endian words give 0x03020100 and so on. The block bytes 44 43
    // 42 41 48 47 46 45 likewise read as 0x41424344 and 0x45464748, so both forms encipher the
    // same input.
    const uint32_t key[4] = {0x03020100, 0x07060504, 0x0b0a0908, 0x0f0e0d0c};
    uint8_t keyBytes[16];
    for (int i = 0; i < 16; ++i)
        keyBytes[i] = uint8_t(i);
    uint8_t block[8] = {0x44, 0x43, 0x42, 0x41, 0x48, 0x47, 0x46, 0x45};
    uint32_t words[2] = {0x41424344, 0x45464748};
    XteaEncipher(words, key);
    XteaEncipherBytes(block, keyBytes);
    EXPECT_EQ(block[0], uint8_t(words[0]));
    EXPECT_EQ(block[3], uint8_t(words[0] >> 24));
    EXPECT_EQ(block[4], uint8_t(words[1]));
    EXPECT_EQ(block[7], uint8_t(words[1] >> 24));
    XteaDecipherBytes(block, keyBytes);
    EXPECT_EQ(block[0], 0x44);
    EXPECT_EQ(block[7], 0x45);
}

TEST(Xtea, DecipherUndoesEncipherForManyBlocks) {
    uint32_t state = 12345;
    // A fixed linear congruential sequence keeps the 1000 cases the same on every run. ASSERT
    // stops at the first failure.
    auto next = [&state] { return state = state * 1103515245u + 12345u; };
    for (int i = 0; i < 1000; ++i) {
        const uint32_t key[4] = {next(), next(), next(), next()};
        const uint32_t plain[2] = {next(), next()};
        uint32_t block[2] = {plain[0], plain[1]};
        XteaEncipher(block, key);
        XteaDecipher(block, key);
        ASSERT_EQ(block[0], plain[0]);
        ASSERT_EQ(block[1], plain[1]);
    }
}

}  // namespace
}  // namespace tv
