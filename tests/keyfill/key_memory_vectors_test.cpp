// keyfill's key-memory formats against known answers made outside the product
// (key_memory_vectors.py): the writer's functions must make them, and the token must read them,
// on this machine's USB port and at the remote-desktop client.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/crypto/xtea.h"
#include "core/key/key_access_code.h"
#include "key_data_fixture.h"
#include "key_memory_vectors.h"
#include "keyfill/key_token.h"
#include "keyfill/token_manager.h"
#include "tv/platform/clock.h"

namespace tv {
namespace {

namespace v = test::vectors;
using test::KeyPlace;

// Copies the first count elements of a C array into a vector, so arrays and vectors compare with
// EXPECT_EQ and print on failure.
template <typename T, size_t N>
std::vector<T> Of(const T (&values)[N], size_t count = N) {
    return std::vector<T>(values, values + count);
}

// Turns PinWords, and PinKey below, into vectors for comparison with the known arrays.
std::vector<uint32_t> Words(const PinWords& words) {
    return {words[0], words[1]};
}

std::vector<uint32_t> Words(const PinKey& key) {
    return {key.begin(), key.end()};
}

std::string TextOf(const v::SlotVector& slot) {
    return std::string(reinterpret_cast<const char*>(slot.text), slot.textLength);
}

// What the slot's reader gives: the plaintext from byte 3, at most 192 bytes.
std::string ReadTextOf(const v::SlotVector& slot) {
    // Skips the magic: a 195-byte plaintext gives 192 text bytes, and a 100-byte one gives 97.
    return std::string(reinterpret_cast<const char*>(slot.plaintext) + kSlotMagicLength,
                       std::min<size_t>(slot.plaintextLength - kSlotMagicLength, 192));
}

// A key holding the known slots, maximum and counter, each at its word of the layout.
standin::SimulatedKey VectorKey() {
    // Takes a non-blank provisioned key and replaces its cipher key with the known one, so
    // enciphering on the key matches the known words.
    standin::SimulatedKey key = test::ProvisionedKey(v::kSerial, false);
    std::copy(std::begin(v::kKeyCipher), std::end(v::kKeyCipher), key.cipherKey);
    for (const auto& slot : v::kSlots) {
        std::copy(std::begin(slot.words), std::end(slot.words),
                  key.memory.begin() + slot.firstWord);
    }
    std::copy(std::begin(v::kMaximumWords), std::end(v::kMaximumWords),
              key.memory.begin() + v::kMaximumAt);
    std::copy(std::begin(v::kCounterWords), std::end(v::kCounterWords),
              key.memory.begin() + v::kCounterAt);
    return key;
}

// The PIN keys from the installation settings as keyfill loads them, and the words under them.
TEST(KeyMemoryVectors, PinKeysAndWordsFromTheSettings) {
    // The machine is needed only for its constructor, which installs the settings that both
    // loaders read.
    test::KeyDataMachine machine(KeyPlace::Local);
    const auto settings = LoadKeyMemorySettings();
    const auto code = LoadKeyAccessCode();
    ASSERT_TRUE(settings && code);
    const PinKey maxKey = MakePinKey(settings->pinMax, v::kSerial, *code);
    const PinKey counterKey = MakePinKey(settings->pinCounter, v::kSerial, *code);
    // The loaded settings must make the known PIN keys, which shows that the setting texts and the
    // loader agree.
    EXPECT_EQ(Words(maxKey), Of(v::kPinMaxKey));
    EXPECT_EQ(Words(counterKey), Of(v::kPinCounterKey));

    // Checks both directions: sealing gives the known words, and opening the known words gives the
    // values back.
    EXPECT_EQ(Words(SealPinBlock({0, v::kMaximum}, v::kSerial, maxKey)), Of(v::kMaximumWords));
    EXPECT_EQ(Words(SealPinBlock({v::kCounterTime, v::kCount}, v::kSerial, counterKey)),
              Of(v::kCounterWords));
    const PinBlock max =
        OpenPinBlock({v::kMaximumWords[0], v::kMaximumWords[1]}, v::kSerial, maxKey);
    EXPECT_EQ(max.value, v::kMaximum);
    const PinBlock counter =
        OpenPinBlock({v::kCounterWords[0], v::kCounterWords[1]}, v::kSerial, counterKey);
    EXPECT_EQ(counter.first, v::kCounterTime);
    EXPECT_EQ(counter.value, v::kCount);
}

TEST(KeyMemoryVectors, SlotKeyIvPlaintextAndWords) {
    // No machine is used here; the settings come straight from TestKeyMemorySettings.
    const KeyMemorySettings settings = test::TestKeyMemorySettings();
    for (const auto& slot : v::kSlots) {
        SCOPED_TRACE(slot.slot);
        uint8_t key[kSlotKeySize];
        uint8_t iv[kSlotIvSize];
        MakeSlotKey(slot.slot, slot.pin, settings.slotKeyConstant, key);
        MakeSlotIv(slot.slot, v::kSerial, settings.slotIvConstant, iv);
        EXPECT_EQ(Of(key), Of(slot.key));
        EXPECT_EQ(Of(iv), Of(slot.iv));

        std::vector<uint8_t> plaintext = test::PlaintextOf(TextOf(slot));
        EXPECT_EQ(plaintext, Of(slot.plaintext, slot.plaintextLength));

        // Each slot gets a fresh known key, so enciphering on the key uses the known cipher key as
        // the vectors did.
        standin::SimulatedKey onKey = VectorKey();
        EncipherPlaintextOnKey(plaintext,
                               [&](uint32_t block[2]) { standin::EncipherOnKey(onKey, block); });
        // SealSlot takes the plaintext already enciphered on the key; an empty result means the
        // plaintext did not fit.
        const auto words = SealSlot(slot.slot, slot.pin, v::kSerial, settings, plaintext);
        ASSERT_TRUE(words);
        EXPECT_EQ(std::vector<uint32_t>(words->begin(), words->end()), Of(slot.words));
    }
}

class KeyMemoryVectorsTokenTest : public ::testing::TestWithParam<KeyPlace> {
  protected:
    void SetUp() override {
        // The key must be plugged, and for remote keys the peer must be running, before Open lists
        // the keys.
        machine_.Plug(VectorKey());
        if (GetParam() == KeyPlace::Remote) {
            machine_.StartPeer();
        }
        // Open's console output is captured and dropped.
        testing::internal::CaptureStdout();
        manager_.Open();
        testing::internal::GetCapturedStdout();
        // Only one key is plugged, so it is the token at 0.
        token_ = manager_.TokenAt(0);
        ASSERT_NE(token_, nullptr) << "the key is not listed";
    }

    // The counter words as they now lie on the key, deciphered with the known key: the time of
    // the change and serial number + count.
    struct Counter {
        uint32_t time;
        uint32_t serialPlusCount;
    };
    // Deciphers with the known key rather than keyfill's OpenPinBlock, so the check does not rest
    // on the code under test.
    Counter StoredCounter() {
        const auto words = machine_.Words(v::kSerial, v::kCounterAt, 2);
        uint32_t block[2] = {words.at(0), words.at(1)};
        XteaDecipher(block, v::kPinCounterKey);
        return {block[0], block[1]};
    }

    // machine_ is declared first, so its settings and session are in place before manager_ is
    // constructed.
    test::KeyDataMachine machine_{GetParam()};
    TokenManager manager_{false, test::kQuickChannel};
    KeyToken* token_ = nullptr;
};

TEST_P(KeyMemoryVectorsTokenTest, ReadsTheKnownSlots) {
    for (const auto& slot : v::kSlots) {
        SCOPED_TRACE(slot.slot);
        uint8_t text[256] = {};
        uint32_t length = 0;
        // ReadSlot returns 1 on success and writes the text and its length.
        ASSERT_EQ(token_->ReadSlot(slot.slot, slot.pin, text, length), 1);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(text), length), ReadTextOf(slot));
    }
}

TEST_P(KeyMemoryVectorsTokenTest, ReadsAndWritesTheKnownPinWords) {
    EXPECT_EQ(token_->MaxPinFailures(), v::kMaximum);

    // before and after bracket the stored time, in seconds, truncated to 32 bits.
    const uint32_t before = uint32_t(platform::UnixTimeSeconds());
    int32_t previous = -1;
    ASSERT_NE(token_->CountPinFailure(previous), 0);
    const uint32_t after = uint32_t(platform::UnixTimeSeconds());
    // previous gives the count as it was, which is the known count; the stored value is one more.
    EXPECT_EQ(previous, v::kCount);
    const Counter counted = StoredCounter();
    EXPECT_GE(counted.time, before);
    EXPECT_LE(counted.time, after);
    EXPECT_EQ(counted.serialPlusCount, v::kSerial + uint32_t(v::kCount) + 1);

    ASSERT_NE(token_->ResetPinFailures(), 0);
    const Counter reset = StoredCounter();
    EXPECT_GE(reset.time, before);
    // A reset stores the serial plus a count of 0, with the time again set to the time of the
    // change.
    EXPECT_EQ(reset.serialPlusCount, v::kSerial);
}

INSTANTIATE_TEST_SUITE_P(Places, KeyMemoryVectorsTokenTest,
                         ::testing::Values(KeyPlace::Local, KeyPlace::Remote),
                         [](const ::testing::TestParamInfo<KeyPlace>& place) {
                             return place.param == KeyPlace::Local ? "Local" : "Remote";
                         });

}  // namespace
}  // namespace tv
