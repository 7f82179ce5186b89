// KeyToken against a provisioned key, on this machine's USB port and at the remote-desktop
// client: the same cases must give the same results and the same counter words.

#include "keyfill/key_token.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "key_data_fixture.h"
#include "keyfill/token_manager.h"
#include "tv/platform/clock.h"

namespace tv {
namespace {

using test::KeyPlace;

// This is the serial of the one key plugged in every case.
constexpr uint32_t kSerial = 0x00A1B2C3;
constexpr char kPin[] = "7392";
constexpr char kOtherPin[] = "7393";
// The slot text; a successful read returns it exactly as stored, braces and backslash included.
constexpr char kText[] = "user@example\\t{wait 500}secret";
constexpr int kSlot = 3;

// The table tests call SetUp and TearDown themselves for each case, so the machine and the manager
// are held by pointer and rebuilt per case.
class KeyTokenTest : public ::testing::TestWithParam<KeyPlace> {
  protected:
    void SetUp() override {
        machine_ = std::make_unique<test::KeyDataMachine>(GetParam());
        // Order matters: the key is plugged and slot 3 written before the peer starts and before
        // any manager lists the key.
        machine_->Plug(test::ProvisionedKey(kSerial, false));
        machine_->WriteSlotText(kSerial, kSlot, kPin, kText);
        if (GetParam() == KeyPlace::Remote) {
            machine_->StartPeer();
        }
    }
    void TearDown() override {
        testing::internal::CaptureStdout();
        // The manager is dropped before the machine that holds the peer, and its output is
        // swallowed.
        manager_.reset();
        testing::internal::GetCapturedStdout();
        machine_.reset();
    }

    KeyToken& Token() {
        // The manager is opened on first use, so a case's arrange step can change the key memory
        // before the key is listed.
        if (!manager_) {
            manager_ = std::make_unique<TokenManager>(false, test::kQuickChannel);
            testing::internal::CaptureStdout();
            manager_->Open();
            testing::internal::GetCapturedStdout();
        }
        KeyToken* token = manager_->TokenAt(0);
        if (token == nullptr) {
            throw std::runtime_error("no key listed");
        }
        return *token;
    }

    // ReadSlot with the traces of a failed decryption swallowed.
    int Read(int slot, const char* pin, std::string& text, uint32_t& length) {
        uint8_t buffer[256];
        // 0xEE marks the bytes that ReadSlot did not write; the text is taken up to the first NUL
        // within the first 192 bytes.
        std::memset(buffer, 0xEE, sizeof buffer);
        KeyToken& token = Token();
        testing::internal::CaptureStdout();
        const int result = token.ReadSlot(slot, pin, buffer, length);
        testing::internal::GetCapturedStdout();
        text.assign(reinterpret_cast<char*>(buffer), strnlen(reinterpret_cast<char*>(buffer), 192));
        // Bytes 192..255 of the caller's buffer are never touched.
        for (size_t i = 192; i < sizeof buffer; ++i) {
            EXPECT_EQ(buffer[i], 0xEE);
        }
        return result;
    }

    int32_t Count() {
        auto counter = machine_->Counter(kSerial);
        // A counter that was never written counts as 0.
        return counter ? counter->value : 0;
    }
    bool SlotWiped(int slot) {
        // A slot counts as wiped when every one of its kSlotWords words is 0.
        for (uint32_t word : machine_->Words(kSerial, SlotWord(slot), kSlotWords)) {
            if (word != 0) {
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<test::KeyDataMachine> machine_;
    std::unique_ptr<TokenManager> manager_;
};

TEST_P(KeyTokenTest, ReadSlotCases) {
    struct Case {
        const char* name;
        std::function<void(test::KeyDataMachine&)> arrange;
        int slot;
        const char* pin;
        int result;
        const char* text;  // expected on success
        int32_t countAfter;
        bool wiped;
    };
    // count(n) makes an arrange step that stores a counter of n.
    const auto count = [](int32_t n) {
        return [n](test::KeyDataMachine& m) { m.WriteCount(kSerial, n); };
    };
    // Zeroes slot 5, which gives the same words a wipe leaves, so both empty-slot cases expect
    // wiped.
    const auto empty = [](test::KeyDataMachine& m) {
        m.WriteWords(kSerial, SlotWord(5), std::vector<uint32_t>(kSlotWords, 0));
    };
    // With no maximum stored the maximum is 7, and a wrong PIN wipes when the new count exceeds
    // it. Count 6 gives 7 and keeps the slot; count 7 gives 8 and wipes; a stored 0 wipes at 1; a
    // stored 2 keeps the slot at 2.
    const Case cases[] = {
        {"right PIN", nullptr, kSlot, kPin, 1, kText, 0, false},
        {"right PIN resets the counter", count(5), kSlot, kPin, 1, kText, 0, false},
        {"wrong PIN is counted", nullptr, kSlot, kOtherPin, 0, nullptr, 1, false},
        {"seventh wrong PIN keeps the slot", count(6), kSlot, kOtherPin, 0, nullptr, 7, false},
        {"eighth wrong PIN wipes with the default maximum", count(7), kSlot, kOtherPin, 0, nullptr,
         8, true},
        {"stored maximum 0 wipes on the first",
         [](test::KeyDataMachine& m) { m.WriteMax(kSerial, 0); }, kSlot, kOtherPin, 0, nullptr, 1,
         true},
        {"stored maximum 2 keeps the slot at count 1",
         [](test::KeyDataMachine& m) {
             m.WriteMax(kSerial, 2);
             m.WriteCount(kSerial, 1);
         },
         kSlot, kOtherPin, 0, nullptr, 2, false},
        {"empty slot with EmptySlotPin",
         [&](test::KeyDataMachine& m) {
             empty(m);
             m.WriteCount(kSerial, 4);
         },
         5, test::kTestEmptySlotPin, 1, "", 0, true},
        {"empty slot with another PIN is counted", empty, 5, kPin, 0, nullptr, 1, true},
        {"counter at the maximum wipes any slot",
         [](test::KeyDataMachine& m) {
             m.WriteSlotText(kSerial, 5, kPin, "five");
             m.WriteCount(kSerial, 7);
         },
         5, kOtherPin, 0, nullptr, 8, true},
        {"slot number 0", count(2), 0, kPin, 0, nullptr, 2, false},
        {"slot number 9", count(2), 9, kPin, 0, nullptr, 2, false},
    };
    // gtest has already run SetUp once; the first SetUp here replaces that machine, and the last
    // TearDown leaves null pointers for gtest's own TearDown.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.arrange) {
            c.arrange(*machine_);
        }
        std::string text;
        uint32_t length = 999;
        // Taken before the read, so the stored time of a counted failure can be no earlier than
        // this.
        const int64_t before = platform::UnixTimeSeconds();
        EXPECT_EQ(Read(c.slot, c.pin, text, length), c.result);
        if (c.result == 1) {
            EXPECT_EQ(text, c.text);
            EXPECT_EQ(text.size(), std::strlen(c.text));
        }
        EXPECT_EQ(Count(), c.countAfter);
        // Only slots 1 to 8 exist; for 0 and 9 the read fails without counting, so the counter
        // stays at 2 and no slot words are checked.
        const bool validSlot = c.slot >= 1 && c.slot <= 8;
        if (c.result == 0 && validSlot) {
            // A counted failure stores the time of the change.
            const auto counter = machine_->Counter(kSerial);
            ASSERT_TRUE(counter);
            // The counter's time is 32 bits, so the lower bound is cut to 32 bits as well.
            EXPECT_GE(int64_t(counter->first), before & 0xFFFFFFFF);
        }
        if (validSlot) {
            EXPECT_EQ(SlotWiped(c.slot), c.wiped);
        }
        TearDown();
    }
}

// Slots the key's software did not write as it should: never counted.
TEST_P(KeyTokenTest, MalformedSlotsFailWithoutCounting) {
    struct Case {
        const char* name;
        std::function<void(test::KeyDataMachine&)> arrange;
        int32_t countAfter;  // the counter starts at 2
    };
    // Replaces the low 16 bits of the slot's first word with l and keeps the high half, so only
    // the length L changes.
    const auto withLength = [](uint16_t l) {
        return [l](test::KeyDataMachine& m) {
            auto words = m.Words(kSerial, SlotWord(kSlot), 1);
            words[0] = (words[0] & 0xFFFF0000u) | l;
            m.WriteWords(kSerial, SlotWord(kSlot), words);
        };
    };
    std::vector<uint8_t> noMagic = test::PlaintextOf("text");
    // Overwrites the first magic byte.
    noMagic[0] = 'V';
    // Bad lengths fail before any PIN check, so the counter stays at 2.
    const Case cases[] = {
        {"L 0", withLength(0), 2},
        {"L 15", withLength(15), 2},
        {"L 17", withLength(17), 2},
        {"L 255", withLength(255), 2},
        {"L 256", withLength(256), 2},
        {"L 65535", withLength(65535), 2},
        // A right PIN resets the counter before the plaintext is looked at.
        {"missing magic",
         [&](test::KeyDataMachine& m) { m.WriteSlotPlaintext(kSerial, kSlot, kPin, noMagic); }, 0},
        {"magic not enciphered on the key",
         [](test::KeyDataMachine& m) {
             m.WriteSlotPlaintext(kSerial, kSlot, kPin, test::PlaintextOf("x"), false);
         },
         0},
        {"plaintext of 191 bytes",
         [](test::KeyDataMachine& m) {
             auto plaintext = test::PlaintextOf("short");
             plaintext.resize(191);
             m.WriteSlotPlaintext(kSerial, kSlot, kPin, plaintext, false);
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // A counter of 2 makes both a count and a reset visible.
        machine_->WriteCount(kSerial, 2);
        c.arrange(*machine_);
        std::string text;
        uint32_t length = 999;
        EXPECT_EQ(Read(kSlot, kPin, text, length), 0);
        // A failed read leaves length at its sentinel of 999.
        EXPECT_EQ(length, 999u);
        EXPECT_EQ(Count(), c.countAfter);
        // Malformed slots are never wiped, whichever way the read fails.
        EXPECT_FALSE(SlotWiped(kSlot));
        TearDown();
    }
}

TEST_P(KeyTokenTest, MissingMagicLeavesANeverWrittenCounterAtZero) {
    auto plaintext = test::PlaintextOf("text");
    // Byte 2 is part of the magic, so the read fails even with the right PIN.
    plaintext[2] = 'L';
    machine_->WriteSlotPlaintext(kSerial, kSlot, kPin, plaintext);
    std::string text;
    uint32_t length = 0;
    EXPECT_EQ(Read(kSlot, kPin, text, length), 0);
    // The reset that follows a right PIN writes nothing for a counter that reads as 0, so the
    // counter stays unset.
    EXPECT_FALSE(machine_->Counter(kSerial));
}

TEST_P(KeyTokenTest, PinsAgreeingInTheirFirst30BytesOpenTheSameSlot) {
    const std::string first30 = "abcdefghijklmnopqrstuvwxyz0123";
    // Only the PIN's first 30 bytes count: PINs of 38 and 42 bytes that share them open the slot,
    // as do the 30 bytes alone, while 29 bytes do not.
    machine_->WriteSlotText(kSerial, 1, (first30 + "one more").c_str(), "same");
    std::string text;
    uint32_t length = 0;
    EXPECT_EQ(Read(1, (first30 + "another tail").c_str(), text, length), 1);
    EXPECT_EQ(text, "same");
    EXPECT_EQ(Read(1, first30.c_str(), text, length), 1);
    EXPECT_EQ(Read(1, first30.substr(0, 29).c_str(), text, length), 0);
}

TEST_P(KeyTokenTest, TextLengthFollowsThePlaintext) {
    struct Case {
        size_t textBytes;
        size_t plaintextBytes;
        uint32_t length;
    };
    // A 192-byte plaintext holds 189 text bytes; a longer one gives at most 192.
    const Case cases[] = {{189, 192, 189}, {10, 192, 189}, {192, 195, 192}, {192, 239, 192}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plaintextBytes);
        std::string body(c.textBytes, 'k');
        // A distinct last byte shows any truncation of the text.
        body[c.textBytes - 1] = 'z';
        auto plaintext = test::PlaintextOf(body);
        // Pads with zeros, or cuts, to exactly plaintextBytes.
        plaintext.resize(c.plaintextBytes, 0);
        machine_->WriteSlotPlaintext(kSerial, 2, kPin, plaintext);
        std::string text;
        uint32_t length = 0;
        ASSERT_EQ(Read(2, kPin, text, length), 1);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(text, body);
    }
}

TEST_P(KeyTokenTest, WipedSlotOpensOnlyWithEmptySlotPin) {
    // WipeSlot gives 2 when it wiped the slot and 1 when the slot was already wiped.
    EXPECT_EQ(Token().WipeSlot(kSlot), 2);
    EXPECT_TRUE(SlotWiped(kSlot));
    EXPECT_EQ(Token().WipeSlot(kSlot), 1);
    std::string text;
    uint32_t length = 5;
    // Reading a wiped slot with the old PIN counts a failure; EmptySlotPin then opens it with an
    // empty text and resets the count.
    EXPECT_EQ(Read(kSlot, kPin, text, length), 0);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Read(kSlot, test::kTestEmptySlotPin, text, length), 1);
    EXPECT_EQ(text, "");
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(Count(), 0);
}

TEST_P(KeyTokenTest, EighthWrongPinInARowWipesAndARightPinStartsOver) {
    std::string text;
    uint32_t length = 0;
    for (int attempt = 1; attempt <= 7; ++attempt) {
        EXPECT_EQ(Read(kSlot, kOtherPin, text, length), 0);
        EXPECT_EQ(Count(), attempt);
        EXPECT_FALSE(SlotWiped(kSlot));
    }
    // All slots share the counter: after seven failures on slot 3, the eighth, on slot 6, wipes
    // slot 6 alone.
    machine_->WriteSlotText(kSerial, 6, kPin, "other slot");
    EXPECT_EQ(Read(6, kOtherPin, text, length), 0);
    EXPECT_TRUE(SlotWiped(6));
    EXPECT_FALSE(SlotWiped(kSlot));
    // A right PIN resets the count to 0, so the next wrong PIN is the first again and wipes
    // nothing.
    EXPECT_EQ(Read(kSlot, kPin, text, length), 1);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(Read(kSlot, kOtherPin, text, length), 0);
    EXPECT_FALSE(SlotWiped(kSlot));
}

TEST_P(KeyTokenTest, CounterAndMaximum) {
    KeyToken& token = Token();
    // With no maximum stored, the token reports 7; a stored maximum, even a negative one, is
    // reported as stored.
    EXPECT_EQ(token.MaxPinFailures(), 7);
    machine_->WriteMax(kSerial, 3);
    EXPECT_EQ(token.MaxPinFailures(), 3);
    machine_->WriteMax(kSerial, -4);
    EXPECT_EQ(token.MaxPinFailures(), -4);

    int32_t previous = -1;
    // CountPinFailure returns 1 and puts the count from before this failure in previous.
    EXPECT_EQ(token.CountPinFailure(previous), 1);
    EXPECT_EQ(previous, 0);
    EXPECT_EQ(token.CountPinFailure(previous), 1);
    EXPECT_EQ(previous, 1);
    EXPECT_EQ(Count(), 2);
    EXPECT_NE(token.ResetPinFailures(), 0);
    EXPECT_EQ(Count(), 0);
    // A counter at 0 is not written again.
    const auto before = machine_->Words(kSerial, kPinCounterWord, 2);
    EXPECT_NE(token.ResetPinFailures(), 0);
    EXPECT_EQ(machine_->Words(kSerial, kPinCounterWord, 2), before);
}

// The key is gone from under the token: nothing can be read, so nothing is counted or wiped.
TEST_P(KeyTokenTest, UnreadableKeyFailsQuietly) {
    // The token is listed before the key is unplugged, so it exists and each call must fail on the
    // key itself.
    KeyToken& token = Token();
    machine_->store().unplug(kSerial);
    std::string text;
    uint32_t length = 0;
    EXPECT_EQ(Read(kSlot, kPin, text, length), 0);
    int32_t previous = 42;
    EXPECT_EQ(token.CountPinFailure(previous), 0);
    // previous keeps its value when nothing could be counted, and the maximum falls back to 7.
    EXPECT_EQ(previous, 42);
    EXPECT_EQ(token.ResetPinFailures(), 0);
    EXPECT_EQ(token.MaxPinFailures(), 7);
    // WipeSlot returns 0 here, unlike the 2 and 1 that a reachable key gives.
    EXPECT_EQ(token.WipeSlot(kSlot), 0);
}

INSTANTIATE_TEST_SUITE_P(Places, KeyTokenTest, ::testing::Values(KeyPlace::Local, KeyPlace::Remote),
                         [](const ::testing::TestParamInfo<KeyPlace>& place) {
                             return place.param == KeyPlace::Local ? "Local" : "Remote";
                         });

}  // namespace
}  // namespace tv
