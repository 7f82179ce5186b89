/*
 * Tests AesCbcCipher against fixed cipher texts and in round trips. Each cipher is built from a
 * key and an IV of any length; crypt seals with direction 0 and opens with the nonzero directions
 * used here, returning 1 or 0. The tests check padding to whole blocks, that each call restarts
 * from the stored IV, and that the output may be the input buffer. They also check that a refused
 * decryption leaves both the output buffer and later calls untouched.
 */
#include "core/crypto/aes_cbc_cipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/core/buffer_bytes.h"

namespace tv {
namespace {

// Takes two hex digits per byte; an odd trailing digit is dropped.
std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Given key bytes are 0x40, 0x41, ...; given IV bytes 0xA0, 0xA1, ...; texts are prefixes of
// kText.
const char kText[] = "The key session seals every reply";

FilledBuffer MakeKey(uint32_t n) {
    std::vector<uint8_t> k(n);
    for (uint32_t i = 0; i < n; ++i)
        k[i] = uint8_t(0x40 + i);
    return FilledBuffer(k);
}

FilledBuffer MakeIv(uint32_t n) {
    std::vector<uint8_t> v(n);
    for (uint32_t i = 0; i < n; ++i)
        v[i] = uint8_t(0xA0 + i);
    return FilledBuffer(v);
}

FilledBuffer MakeText(uint32_t n) {
    return FilledBuffer(std::vector<uint8_t>(kText, kText + n));
}

// Each row gives the lengths the Make helpers use for the key, the IV and the text prefix, and the
// expected cipher text in hex.
struct KnownAnswer {
    uint32_t keyLength;
    uint32_t ivLength;
    uint32_t textLength;
    const char* cipherHex;
};

// From `openssl enc -aes-256-cbc -K <key material> -iv <IV block>`, where the key material is
// the given key over 32 bytes of 0xFF (first 32 bytes of a longer one) and the IV block is the
// given IV over 0x00..0x0F (first 16 bytes of a longer one).
constexpr KnownAnswer kKnownAnswers[] = {
    {0, 0, 5, "d31596b15e65f989a140feca7621d3b9"},
    {0, 8, 5, "1956fa5e52013b9b23c1ffd333811220"},
    {0, 16, 5, "8e406ef6abc5e32050fe1ff0c774175a"},
    {20, 0, 5, "21e57d2d3cfcd81a04a36d7d8b68e5bb"},
    {20, 8, 5, "b775958b669ac1bb275ed27cb247662b"},
    {20, 16, 5, "ee0b7ea5dab35dd2936468bde83446c9"},
    {32, 0, 5, "6431fb51cf6960591bc1f3743ad48737"},
    {32, 8, 5, "f59b6a4d0f0695c82a01caa5c732913e"},
    {32, 16, 5, "0b8312f367d99f97eaa585abac54ab1d"},
    {32, 20, 5, "0b8312f367d99f97eaa585abac54ab1d"},
    {40, 0, 5, "6431fb51cf6960591bc1f3743ad48737"},
    {40, 8, 5, "f59b6a4d0f0695c82a01caa5c732913e"},
    {40, 16, 5, "0b8312f367d99f97eaa585abac54ab1d"},
    {32, 16, 0, "4afea6c0f81de087b6b99f7c191a3ec4"},
    {32, 16, 16, "2ab9cc03759a30c62efd6f9e2f6b2e80337c34cf41eb23d652cc372f3c72e960"},
    {32, 16, 33,
     "2ab9cc03759a30c62efd6f9e2f6b2e80bc8ea4bc49a4a65333319543b637fb16986454ea7b32170b81cda357386a"
     "787b"},
    {0, 0, 33,
     "c1d907ff7bd234dcc7362ec8058506956b052b6e744f813759b71ef7e9bb3f710f79cdca67a1b42ca37a512fedf4"
     "70a5"},
    {20, 8, 16, "0d8bec78699e9eba4988bb50ce4f20d6a92a6db5130ea302c5a6965e2a8a504e"},
    {40, 16, 0, "4afea6c0f81de087b6b99f7c191a3ec4"},
};

// Each row is sealed and compared to its cipher text, then opened again to the plain text. Rows
// with a 40-byte key repeat the 32-byte rows and IV 20 repeats IV 16, since only the first 32 and
// 16 bytes count.
TEST(AesCbcCipher, KnownAnswersBothWays) {
    for (const auto& ka : kKnownAnswers) {
        SCOPED_TRACE(testing::Message() << "key " << ka.keyLength << ", iv " << ka.ivLength
                                        << ", text " << ka.textLength);
        AesCbcCipher cipher(MakeKey(ka.keyLength), MakeIv(ka.ivLength));
        // ready() must be 1 for every row, the empty key and the empty IV included.
        ASSERT_EQ(cipher.ready(), 1);
        const FilledBuffer text = MakeText(ka.textLength);
        ByteBuffer sealed;
        ASSERT_EQ(cipher.crypt(0, text, sealed), 1);
        EXPECT_EQ(BufferBytes(sealed), FromHex(ka.cipherHex));
        ByteBuffer opened;
        // Direction 7 opens here, as 1 does in the other tests, so opening does not depend on the
        // value 1.
        ASSERT_EQ(cipher.crypt(7, sealed, opened), 1);
        EXPECT_EQ(BufferBytes(opened), BufferBytes(text));
    }
}

TEST(AesCbcCipher, RoundTripsEveryLengthWithPaddingBlock) {
    AesCbcCipher cipher(MakeKey(32), MakeIv(16));
    std::vector<uint8_t> text(100);
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = uint8_t(i * 37 + 11);
    for (uint32_t n = 0; n <= 100; ++n) {
        SCOPED_TRACE(n);
        ByteBuffer in;
        in.assign(n, text.data());
        ByteBuffer sealed;
        ASSERT_EQ(cipher.crypt(0, in, sealed), 1);
        // Padding always adds bytes: n=0 gives 16, n=15 gives 16, n=16 gives 32, and n=100 gives
        // 112.
        EXPECT_EQ(sealed.length(), 16 * (n / 16 + 1));
        ByteBuffer opened;
        ASSERT_EQ(cipher.crypt(1, sealed, opened), 1);
        ASSERT_EQ(opened.length(), n);
        EXPECT_EQ(std::memcmp(opened.data(), text.data(), n), 0);
    }
}

// If the cipher chained on from the previous call's last block, the second sealing would differ
// from the first.
TEST(AesCbcCipher, EveryCallStartsFromTheStoredIv) {
    AesCbcCipher cipher(MakeKey(32), MakeIv(16));
    const FilledBuffer text = MakeText(33);
    ByteBuffer first;
    ByteBuffer second;
    ASSERT_EQ(cipher.crypt(0, text, first), 1);
    ByteBuffer opened;
    ASSERT_EQ(cipher.crypt(1, first, opened), 1);
    ASSERT_EQ(cipher.crypt(0, text, second), 1);
    EXPECT_EQ(BufferBytes(first), BufferBytes(second));
}

TEST(AesCbcCipher, OutputMayReplaceTheInput) {
    AesCbcCipher cipher(MakeKey(32), MakeIv(16));
    FilledBuffer buffer = MakeText(33);
    ASSERT_EQ(cipher.crypt(0, buffer, buffer), 1);
    // The 33 bytes round up to three blocks, 48 bytes, in the same buffer.
    EXPECT_EQ(buffer.length(), 48u);
    ASSERT_EQ(cipher.crypt(1, buffer, buffer), 1);
    EXPECT_EQ(BufferBytes(buffer), BufferBytes(MakeText(33)));
}

// The 32-byte cipher text of the 16-byte text under key 32 / IV 16 from the table.
const char kTwoBlocks[] = "2ab9cc03759a30c62efd6f9e2f6b2e80337c34cf41eb23d652cc372f3c72e960";

// For a value of 0x11 the XOR mask is 0x01, turning pad byte 0x10 into 0x11. Only the first plain
// block is garbled, and the padding check never looks at it.
std::vector<uint8_t> WithLastPadByte(uint8_t value) {
    // In CBC the last plain byte is the previous cipher block's last byte XOR the decryption
    // of the last block; the pad byte there is 0x10.
    std::vector<uint8_t> c = FromHex(kTwoBlocks);
    c[15] ^= uint8_t(0x10 ^ value);
    return c;
}

struct Refusal {
    const char* name;
    uint32_t keyLength;
    std::vector<uint8_t> cipherText;
    // Wine 8's CNG refuses only a pad byte above 16; OpenSSL checks the whole pad.
    bool fullPadCheck = false;
};

#ifdef _WIN32
// On Windows the cases marked fullPadCheck are skipped, because there only a pad byte above 16 is
// surely refused.
constexpr bool kWholePadChecked = false;
#else
constexpr bool kWholePadChecked = true;
#endif

// Each case must return 0, keep out's storage and bytes, and print an error line that starts with
// the error prefix and names BCrypt. Lengths that are not a positive multiple of 16 must be
// refused, and so must a key of another length.
TEST(AesCbcCipher, RefusedDecryptionLeavesOutAlone) {
    const std::vector<uint8_t> sealed = FromHex(kTwoBlocks);
    const Refusal refusals[] = {
        {"pad byte 0", 32, WithLastPadByte(0x00), true},
        {"pad byte 17", 32, WithLastPadByte(0x11)},
        {"pad bytes that differ", 32, WithLastPadByte(0x02), true},
        {"wrong key", 20, sealed},
        {"15 bytes", 32, std::vector<uint8_t>(sealed.begin(), sealed.begin() + 15)},
        {"17 bytes", 32, std::vector<uint8_t>(sealed.begin(), sealed.begin() + 17)},
        {"31 bytes", 32, std::vector<uint8_t>(sealed.begin(), sealed.end() - 1)},
        {"0 bytes", 32, {}},
    };
    for (const auto& r : refusals) {
        if (r.fullPadCheck && !kWholePadChecked) {
            continue;
        }
        SCOPED_TRACE(r.name);
        AesCbcCipher cipher(MakeKey(r.keyLength), MakeIv(16));
        const FilledBuffer in(r.cipherText);
        ByteBuffer out;
        const uint8_t before[] = {1, 2, 3};
        out.assign(sizeof before, before);
        // Comparing the data pointer afterwards shows that the buffer was not reallocated, and not
        // merely refilled with the same bytes.
        const uint8_t* const data = out.data();
        testing::internal::CaptureStdout();
        EXPECT_EQ(cipher.crypt(1, in, out), 0);
        const std::string trace = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.data(), data);
        EXPECT_EQ(BufferBytes(out), std::vector<uint8_t>(before, before + 3));
        // rfind at position 0 tests that the trace starts with the prefix.
        EXPECT_EQ(trace.rfind("**** Error 0x", 0), 0u) << trace;
        EXPECT_NE(trace.find(" returned by BCrypt"), std::string::npos) << trace;
    }
}

// After a refused open, the same cipher must still open good text and seal it back to the same two
// blocks.
TEST(AesCbcCipher, RefusalDoesNotDisturbLaterCalls) {
    AesCbcCipher cipher(MakeKey(32), MakeIv(16));
    const FilledBuffer bad(WithLastPadByte(0x11));
    ByteBuffer out;
    testing::internal::CaptureStdout();
    ASSERT_EQ(cipher.crypt(1, bad, out), 0);
    testing::internal::GetCapturedStdout();
    const FilledBuffer good(FromHex(kTwoBlocks));
    ASSERT_EQ(cipher.crypt(1, good, out), 1);
    EXPECT_EQ(BufferBytes(out), BufferBytes(MakeText(16)));
    ASSERT_EQ(cipher.crypt(0, MakeText(16), out), 1);
    EXPECT_EQ(BufferBytes(out), FromHex(kTwoBlocks));
}

}  // namespace
}  // namespace tv
