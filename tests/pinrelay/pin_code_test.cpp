#include "pinrelay/pin_code.h"

#include <gtest/gtest.h>

#include <string>

#include "pin_code_vectors.h"

namespace tv::pinrelay {
namespace {

// XTEA (Needham and Wheeler, 32 cycles) written out again here, so the test does not check
// the code with itself.
void ReferenceXtea(uint32_t v[2], const uint32_t k[4]) {
    uint32_t v0 = v[0], v1 = v[1], sum = 0;
    for (unsigned i = 0; i < 32; i++) {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + k[sum & 3]);
        sum += 0x9E3779B9;
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + k[(sum >> 11) & 3]);
    }
    v[0] = v0;
    v[1] = v1;
}

// The fake key's own cipher: any mix the test can compute itself.
void FakeKeyCipher(uint32_t block[2]) {
    block[0] ^= 0xA5A5A5A5u;
    block[1] = (block[1] << 7 | block[1] >> 25) + 0x01020304u;
}

constexpr uint32_t kHostWord0 = 0x11111111u;
constexpr uint32_t kHostWord1 = 0x22222222u;
constexpr int32_t kAccessCode = 7351;

// One fake key library per test; the functions below reach it through this pointer.
struct FakeKeys {
    int16_t count = 1;
    int32_t serial = 305419896;
    int16_t encipherResult = 1;
    bool hasAccessCode = true;
    bool hasHostWords = true;
    int64_t now = 1700000000;

    int inits = 0;
    int releases = 0;
    int libraryCallsOutsideSession = 0;
    bool enciphered = false;
    uint32_t plainSeen[2] = {};
};
FakeKeys* g_keys = nullptr;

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
            return code == kAccessCode && key == 1 && port == 85 ? g_keys->serial : -1;
        },
        [](int32_t code, uint32_t block[2], uint16_t key, uint16_t port) {
            NoteCall();
            if (code != kAccessCode || key != 1 || port != 85) {
                return int16_t(-2);
            }
            g_keys->plainSeen[0] = block[0];
            g_keys->plainSeen[1] = block[1];
            if (g_keys->encipherResult > 0) {
                FakeKeyCipher(block);
                g_keys->enciphered = true;
            } else {
                block[0] = block[1] = 0xDEADBEEF;  // a refusing key may leave anything behind
            }
            return g_keys->encipherResult;
        },
        []() -> std::optional<int32_t> {
            if (!g_keys->hasAccessCode) {
                return std::nullopt;
            }
            return kAccessCode;
        },
        []() -> std::optional<HostWords> {
            if (!g_keys->hasHostWords) {
                return std::nullopt;
            }
            return HostWords{kHostWord0, kHostWord1};
        },
        [] { return g_keys->now; },
    };
}

class PinCodeTest : public ::testing::Test {
  protected:
    PinCodeTest() { g_keys = &keys_; }
    ~PinCodeTest() override { g_keys = nullptr; }

    PinResult Generate(std::string_view pinText) {
        PinText pin(pinText);
        PinResult result = GeneratePinCode(pin, FakeSources());
        EXPECT_TRUE(pin.view().empty()) << "the PIN text is wiped";
        return result;
    }

    FakeKeys keys_;
};

// The code computed from scratch: plain block, the key's cipher, XTEA under the host key.
std::string ExpectedCode(uint64_t pinValue, uint32_t t, uint32_t serial) {
    uint32_t block[2] = {t, uint32_t(pinValue + t % 100000000u)};
    FakeKeyCipher(block);
    const uint32_t key[4] = {kHostWord0, kHostWord1, serial, uint32_t(kAccessCode)};
    ReferenceXtea(block, key);
    return std::to_string(block[0]) + "-" + std::to_string(block[1]) + "\n";
}

TEST_F(PinCodeTest, CodeMatchesAnIndependentComputation) {
    struct Case {
        const char* pin;
        int64_t now;
        uint64_t pinValue;       // the PIN as a number
        uint32_t expectedWord1;  // the plain block's word 1 that the key receives
    };
    const Case cases[] = {
        {"0", 1700000000, 0, 0},  // PIN 0: word 1 is t mod 100000000 = 0
        {"0", 1712345678, 0, 12345678},
        {"1234", 1712345678, 1234, 12346912},
        {"4294967000", 1712345678, 4294967000u, 12345382},  // wraps modulo 2^32
        {"4294967295", 1799999999, 4294967295u, 99999998},
        {"12345678901", 1712345678, 4294967295u, 12345677},  // 11 digits: 4294967295
        {"99999999999999999999999", 1712345678, 4294967295u, 12345677},
        {"   42", 1712345678, 42, 12345720},  // leading blanks skipped
        {"42abc", 1712345678, 42, 12345720},  // stops at the first non-digit
        {"0042", 1712345678, 42, 12345720},
        {"5", 4294967296 + 7, 5, 12},  // only the low 32 bits of the time count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pin);
        keys_ = FakeKeys{};
        keys_.now = c.now;
        const PinResult result = Generate(c.pin);
        ASSERT_EQ(result.outcome, PinOutcome::Generated);
        EXPECT_EQ(keys_.plainSeen[0], uint32_t(c.now));
        EXPECT_EQ(keys_.plainSeen[1], c.expectedWord1);
        EXPECT_EQ(result.code, ExpectedCode(c.pinValue, uint32_t(c.now), uint32_t(keys_.serial)));
        EXPECT_EQ(keys_.inits, 1);
        EXPECT_EQ(keys_.releases, 1);
    }
}

// Codes worked out by pin_code_vectors.py, with the fake key and host words of this file.
TEST_F(PinCodeTest, CodesMatchKnownAnswers) {
    static_assert(vectors::kHostWord0 == kHostWord0 && vectors::kHostWord1 == kHostWord1 &&
                  vectors::kAccessCode == kAccessCode);
    for (const auto& v : vectors::kCodes) {
        SCOPED_TRACE(v.pin);
        keys_ = FakeKeys{};
        keys_.serial = vectors::kSerial;
        keys_.now = v.time;
        const PinResult result = Generate(v.pin);
        ASSERT_EQ(result.outcome, PinOutcome::Generated);
        EXPECT_EQ(result.code, v.code);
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

TEST_F(PinCodeTest, SerialAndHostWordsChangeTheCode) {
    const std::string base = Generate("2468").code;
    keys_.serial = 305419897;
    EXPECT_NE(Generate("2468").code, base);
}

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

TEST_F(PinCodeTest, EmptyPinTouchesNoKeyLibrary) {
    const PinResult result = Generate("");
    EXPECT_EQ(result.outcome, PinOutcome::EnterPin);
    EXPECT_EQ(keys_.inits, 0);
    EXPECT_EQ(keys_.releases, 0);
    EXPECT_EQ(keys_.libraryCallsOutsideSession, 0);
}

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
