/*
 * Checks that RandomBytes returns 1, writes exactly the requested bytes with fresh data on each
 * call, and that a zero-length request succeeds without writing anything.
 */
#include "core/crypto/random_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace tv {
namespace {

TEST(RandomBytes, FillsTheWholeBufferAnewEachTime) {
    std::set<std::array<uint8_t, 16>> seen;
    std::array<int, 16> nonZero{};
    for (int round = 0; round < 32; ++round) {
        std::array<uint8_t, 17> buffer{};
        // A 17th guard byte shows any write past the 16 requested.
        buffer[16] = 0x5A;
        ASSERT_EQ(RandomBytes(buffer.data(), 16), 1);
        EXPECT_EQ(buffer[16], 0x5A) << "wrote past the end";
        std::array<uint8_t, 16> head;
        std::copy(buffer.begin(), buffer.begin() + 16, head.begin());
        seen.insert(head);
        for (int i = 0; i < 16; ++i)
            nonZero[i] += buffer[i] != 0;
    }
    // All 32 results differ, so no output was repeated.
    EXPECT_EQ(seen.size(), 32u);
    // Each byte is zero in all 32 rounds with probability 2^-256.
    for (int i = 0; i < 16; ++i)
        EXPECT_GT(nonZero[i], 0) << "byte " << i;
}

TEST(RandomBytes, ZeroBytesSucceedsAndTouchesNothing) {
    uint8_t byte = 0x5A;
    EXPECT_EQ(RandomBytes(&byte, 0), 1);
    EXPECT_EQ(byte, 0x5A);
}

}  // namespace
}  // namespace tv
