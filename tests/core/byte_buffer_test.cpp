/*
 * Checks the byte buffer's assign rules and the wipe helper. Each assign replaces the whole
 * content, a zero length reads no source, and a source inside the buffer's own bytes survives
 * reassignment. The wipe zeroes exactly the requested span and returns its start.
 */
#include "core/crypto/byte_buffer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "core/crypto/secure_wipe.h"

namespace tv {
namespace {

TEST(ByteBuffer, StartsEmpty) {
    ByteBuffer b;
    EXPECT_EQ(b.length(), 0u);
    // An empty buffer hands out a null data pointer, not a zero-length allocation.
    EXPECT_EQ(b.data(), nullptr);
}

TEST(ByteBuffer, AssignReplacesContent) {
    const uint8_t first[] = {1, 2, 3, 4, 5};
    const uint8_t second[] = {9, 8};
    ByteBuffer b;
    ASSERT_TRUE(b.assign(sizeof first, first));
    ASSERT_TRUE(b.assign(sizeof second, second));
    ASSERT_EQ(b.length(), 2u);
    EXPECT_EQ(std::memcmp(b.data(), second, 2), 0);
}

TEST(ByteBuffer, AssignZeroReadsNothing) {
    ByteBuffer b;
    const uint8_t some[] = {7};
    ASSERT_TRUE(b.assign(1, some));
    // With length 0 the null source is never read, and the earlier byte is dropped.
    ASSERT_TRUE(b.assign(0, nullptr));
    EXPECT_EQ(b.length(), 0u);
}

TEST(ByteBuffer, AssignFromOwnBytesKeepsThem) {
    const uint8_t text[] = {10, 20, 30, 40};
    ByteBuffer b;
    ASSERT_TRUE(b.assign(sizeof text, text));
    // The source overlaps the buffer itself, so bytes 20, 30 and 40 must be read before the old
    // storage is released or overwritten.
    ASSERT_TRUE(b.assign(3, b.data() + 1));
    ASSERT_EQ(b.length(), 3u);
    EXPECT_EQ(b.data()[0], 20);
    EXPECT_EQ(b.data()[2], 40);
}

TEST(SecureWipe, ZeroesExactlyTheGivenBytes) {
    std::array<uint8_t, 8> bytes;
    bytes.fill(0xAA);
    EXPECT_EQ(SecureWipe(bytes.data(), 5), bytes.data());
    for (size_t i = 0; i < bytes.size(); ++i) {
        EXPECT_EQ(bytes[i], i < 5 ? 0 : 0xAA) << "byte " << i;
    }
    // A zero length leaves even the byte at the pointer untouched.
    SecureWipe(bytes.data() + 5, 0);
    EXPECT_EQ(bytes[5], 0xAA);
}

}  // namespace
}  // namespace tv
