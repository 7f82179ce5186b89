/*
 * Tests UsbKeyAccess against two simulated keys that the fixture installs under one access code.
 * It covers counting keys by 1-based plug index, refusing a wrong access code, reading and writing
 * words with range checks, and block encipher and decipher. Word i of each key's memory holds
 * serial ^ i, so expected values follow from the serial and the word index.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/key/key_memory_map.h"
#include "core/key/usb_key_access.h"
#include "key_fixture.h"
#include "machine/simulated_key.h"

namespace tv {
namespace {

constexpr int32_t kCode = 4711;

// The cipher key and memory are derived from the serial, so the two keys differ in both and a
// cross-key mix-up shows in the results.
standin::SimulatedKey MakeKey(uint32_t serial) {
    standin::SimulatedKey key;
    key.serial = serial;
    key.cipherKey[0] = serial;
    key.cipherKey[1] = 0x01234567;
    key.cipherKey[2] = 0x89ABCDEF;
    key.cipherKey[3] = ~serial;
    for (uint32_t i = 0; i < key.memory.size(); ++i) {
        key.memory[i] = serial ^ i;
    }
    return key;
}

class UsbKeyTest : public ::testing::Test {
  protected:
    // Runs before each test, so every test starts from both keys' initial memory.
    void SetUp() override {
        const standin::SimulatedKey keys[] = {MakeKey(1001), MakeKey(2002)};
        test::SetKeys(keys, 2, kCode);
    }
    // Members are initialized when the fixture is constructed, before SetUp installs the keys.
    UsbKeyAccess access{kCode};
};

TEST_F(UsbKeyTest, CountsAndNamesKeysInPlugOrder) {
    EXPECT_GE(access.init(), 0);
    EXPECT_EQ(access.count(), 2);
    EXPECT_EQ(access.serial(1), 1001);
    EXPECT_EQ(access.serial(2), 2002);
    // Indices are 1-based: 0 and one past the count both give a negative result.
    EXPECT_LT(access.serial(3), 0);
    EXPECT_LT(access.serial(0), 0);
    EXPECT_GE(access.release(), 0);
}

TEST_F(UsbKeyTest, WrongAccessCodeOrPortIsRefused) {
    UsbKeyAccess wrong(kCode + 1);
    uint32_t words[2] = {};
    EXPECT_LT(wrong.serial(1), 0);
    EXPECT_LT(wrong.readWords(words, kPinMaxWord, 2, 1), 0);
}

TEST_F(UsbKeyTest, ReadsAndWritesWords) {
    std::vector<uint32_t> slot(kSlotWords);
    ASSERT_EQ(access.readWords(slot.data(), SlotWord(8), kSlotWords, 2), kSlotWords);
    // Key 2 holds 2002 ^ word index, so the last slot word is 2002 ^ (SlotWord(8) + 63).
    EXPECT_EQ(slot[63], 2002u ^ (SlotWord(8) + 63u));

    const uint32_t counter[2] = {0xAABBCCDD, 0x11223344};
    ASSERT_EQ(access.writeWords(counter, kPinCounterWord, 2, 1), 2);
    uint32_t back[2] = {};
    ASSERT_EQ(access.readWords(back, kPinCounterWord, 2, 1), 2);
    EXPECT_EQ(back[0], counter[0]);
    EXPECT_EQ(back[1], counter[1]);
    ASSERT_EQ(access.readWords(back, kPinCounterWord, 2, 2), 2);
    EXPECT_EQ(back[0], 2002u ^ kPinCounterWord) << "the other key is untouched";

    // Two words from the last valid word would run past the memory's end, so the read is refused.
    EXPECT_LT(access.readWords(slot.data(), kKeyMemoryEnd - 1, 2, 1), 0) << "beyond the memory";
}

TEST_F(UsbKeyTest, DecipherUndoesEncipherOnTheSameKeyOnly) {
    const uint32_t plain[2] = {0x76616C21, 0x00000042};
    uint32_t block[2] = {plain[0], plain[1]};
    ASSERT_GT(access.encipherBlock(block, 1), 0);
    EXPECT_NE(block[0], plain[0]);
    uint32_t other[2] = {block[0], block[1]};
    ASSERT_GT(access.decipherBlock(block, 1), 0);
    EXPECT_EQ(block[0], plain[0]);
    EXPECT_EQ(block[1], plain[1]);
    // Key 2 has a different cipher key, so deciphering key 1's block there does not restore the
    // plaintext.
    ASSERT_GT(access.decipherBlock(other, 2), 0);
    EXPECT_NE(other[0], plain[0]);
}

}  // namespace
}  // namespace tv
