/*
 * Drives GeneratePinCode through a fake key library reached by a global pointer. It checks the
 * plain block the key receives and the code text against known answers, and that every path which
 * starts the library releases it once and makes no key call outside that session. The fixture
 * points g_keys at its own FakeKeys for the test's lifetime, so FakeSources works only inside a
 * PinCodeTest. Tests reset keys_ before each case because the counters accumulate.
 */
#include "pinrelay/pin_code.h"

#include <gtest/gtest.h>

#include <string>

#include "pin_code_vectors.h"

namespace tv::pinrelay {
namespace {

// The fake key's own cipher: any mix the test can compute itself (pin_code_vectors.py writes
// it again for the known codes).
void FakeKeyCipher(uint32_t block[2]) {
    // Word 0 is XORed with a constant; word 1 is rotated left by 7 bits and a constant is added,
    // wrapping modulo 2^32.
    block[0] ^= 0xA5A5A5A5u;
    block[1] = (block[1] << 7 | block[1] >> 25) + 0x01020304u;
}

// One fake key library per test; the functions below reach it through this pointer.
struct FakeKeys {
    // Settings a case may change before generating: the key count, the serial, the encipher
    // result, whether the access code and host words exist, and the clock.
    int16_t count = 1;
    int32_t serial = vectors::kSerial;
    int16_t encipherResult = 1;
    bool hasAccessCode = true;
    bool hasHostWords = true;
    int64_t now = 1700000000;

    // Observations: starts and releases of the library, key calls made while no session was open,
    // and the block the key was handed in plain.
    int inits = 0;
    int releases = 0;
    int libraryCallsOutsideSession = 0;
    bool enciphered = false;
    uint32_t plainSeen[2] = {};
};
FakeKeys* g_keys = nullptr;

// A call counts as outside a session when starts and releases are equal, that is before the first
// start or after the matching release.
void NoteCall() {
    if (g_keys->inits == g_keys->releases) {
        ++g_keys->libraryCallsOutsideSession;
    }
}

PinSources FakeSources() {
    return PinSources{
        [] {
            ++g_keys->inits;
            return int16_t(0);
        },
        [] {
            ++g_keys->releases;
            return int16_t(0);
        },
        [](uint16_t port) {
            NoteCall();
            return port == 85 ? g_keys->count : int16_t(-1);
        },
        [](int32_t code, uint16_t key, uint16_t port) {
            NoteCall();
            // Only the vectors' access code with key 1 on port 85 gets the serial; anything else
            // gets -1, so a wrong argument shows up as a failure.
            return code == vectors::kAccessCode && key == 1 && port == 85 ? g_keys->serial : -1;
        },
        [](int32_t code, uint32_t block[2], uint16_t key, uint16_t port) {
            NoteCall();
            if (code != vectors::kAccessCode || key != 1 || port != 85) {
                return int16_t(-2);
            }
            g_keys->plainSeen[0] = block[0];
            g_keys->plainSeen[1] = block[1];
            if (g_keys->encipherResult > 0) {
                FakeKeyCipher(block);
                g_keys->enciphered = true;
            } else {
                // The block is left as junk, so a code must not be formed from it.
                block[0] = block[1] = 0xDEADBEEF;  // a refusing key may leave anything behind
            }
            return g_keys->encipherResult;
        },
        []() -> std::optional<int32_t> {
            if (!g_keys->hasAccessCode) {
                return std::nullopt;
            }
            return vectors::kAccessCode;
        },
        []() -> std::optional<HostWords> {
            if (!g_keys->hasHostWords) {
                return std::nullopt;
            }
            return HostWords{vectors::kHostWord0, vectors::kHostWord1};
        },
        [] { return g_keys->now; },
    };
}

class PinCodeTest : public ::testing::Test {
  protected:
    PinCodeTest() { g_keys = &keys_; }
    ~PinCodeTest() override { g_keys = nullptr; }

    // Wraps the text in a PinText and checks that generation wipes it, whatever the outcome.
    PinResult Generate(std::string_view pinText) {
        PinText pin(pinText);
        PinResult result = GeneratePinCode(pin, FakeSources());
        EXPECT_TRUE(pin.view().empty()) << "the PIN text is wiped";
        return result;
    }

    FakeKeys keys_;
};

// The codes that pin_code_vectors.py works out with this file's fake key: the plain block the
// key receives and the code text.
TEST_F(PinCodeTest, CodesMatchKnownAnswers) {
    for (const auto& v : vectors::kCodes) {
        SCOPED_TRACE(v.pin);
        keys_ = FakeKeys{};
        keys_.now = v.time;
        // For "1234" at time 1712345678, word 1 is 1234 + 1712345678 mod 100000000 = 12346912, as
        // in the vector.
        const PinResult result = Generate(v.pin);
        ASSERT_EQ(result.outcome, PinOutcome::Generated);
        EXPECT_EQ(keys_.plainSeen[0], uint32_t(v.time));
        EXPECT_EQ(keys_.plainSeen[1], v.word1);
        EXPECT_EQ(result.code, v.code);
        EXPECT_EQ(keys_.inits, 1);
        EXPECT_EQ(keys_.releases, 1);
    }
}

TEST_F(PinCodeTest, SameSecondGivesTheSameCodeAndTheNextSecondAnother) {
    const std::string first = Generate("2468").code;
    const std::string again = Generate("2468").code;
    keys_.now += 1;
    const std::string next = Generate("2468").code;
    EXPECT_EQ(first, again);
    EXPECT_NE(first, next);
    EXPECT_EQ(first.back(), '\n');
}

TEST_F(PinCodeTest, TheKeySerialChangesTheCode) {
    const std::string base = Generate("2468").code;
    keys_.serial = 305419897;
    EXPECT_NE(Generate("2468").code, base);
}

// A key count or serial of zero or less asks to connect the key; a refusing or failing key or a
// missing setting gives a generation error. In each case the code is empty and the library was
// started and released once.
TEST_F(PinCodeTest, FailuresReleaseTheLibraryAndShowTheirMessage) {
    struct Case {
        const char* name;
        void (*arrange)(FakeKeys&);
        PinOutcome outcome;
    };
    const Case cases[] = {
        {"no key", [](FakeKeys& k) { k.count = 0; }, PinOutcome::ConnectKey},
        {"negative count", [](FakeKeys& k) { k.count = -5; }, PinOutcome::ConnectKey},
        {"serial 0", [](FakeKeys& k) { k.serial = 0; }, PinOutcome::ConnectKey},
        {"negative serial", [](FakeKeys& k) { k.serial = -1; }, PinOutcome::ConnectKey},
        {"key refuses", [](FakeKeys& k) { k.encipherResult = 0; }, PinOutcome::GenerateError},
        {"key fails", [](FakeKeys& k) { k.encipherResult = -3; }, PinOutcome::GenerateError},
        {"no access code", [](FakeKeys& k) { k.hasAccessCode = false; }, PinOutcome::GenerateError},
        {"no host words", [](FakeKeys& k) { k.hasHostWords = false; }, PinOutcome::GenerateError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keys_ = FakeKeys{};
        c.arrange(keys_);
        const PinResult result = Generate("1234");
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_TRUE(result.code.empty());
        EXPECT_EQ(keys_.inits, 1);
        EXPECT_EQ(keys_.releases, 1);
        EXPECT_EQ(keys_.libraryCallsOutsideSession, 0);
    }
}

// An empty PIN is refused before the library is started.
TEST_F(PinCodeTest, EmptyPinTouchesNoKeyLibrary) {
    const PinResult result = Generate("");
    EXPECT_EQ(result.outcome, PinOutcome::EnterPin);
    EXPECT_EQ(keys_.inits, 0);
    EXPECT_EQ(keys_.releases, 0);
    EXPECT_EQ(keys_.libraryCallsOutsideSession, 0);
}

// The largest block gives two ten-digit numbers, a dash and a newline: 22 characters, which is
// kMaxCodeChars.
TEST(PinCodeText, LongestCodeFits) {
    const uint32_t block[2] = {4294967295u, 4294967295u};
    const std::string code = FormatPinCode(block);
    EXPECT_EQ(code, "4294967295-4294967295\n");
    EXPECT_EQ(code.size(), kMaxCodeChars);
    EXPECT_LT(code.size(), size_t(31)) << "fits the code field's 31 characters";
}

TEST(PinCodeText, PinTextKeepsAtMost31Characters) {
    const std::string longer(40, '7');
    PinText pin(longer);
    EXPECT_EQ(pin.view(), longer.substr(0, 31));
}

}  // namespace
}  // namespace tv::pinrelay
