/*
 * Tests the parts of key-notice handling that need no channel, and the parsing of signal timings.
 * LocateKeyNotice finds the IV and the cipher text in a channel read from its header size and a
 * signed length field. OpenKeyNotice decrypts them under a key into a NoticeWord, and
 * ClassifyPlaintext picks that word from the start of a plaintext. Read lays out a read field by
 * field with WireWriter and Seal encrypts under the fixed key and IV, so each case varies one
 * field at a time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/crypto/aes_cbc_cipher.h"
#include "core/remote/wire.h"
#include "signal/key_notice.h"
#include "signal/signal_timings.h"

namespace tv {
namespace {

std::vector<uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

void Fill(ByteBuffer& buffer, const std::vector<uint8_t>& bytes) {
    // Copies the bytes into the ByteBuffer, whose assign takes a 32-bit length.
    buffer.assign(uint32_t(bytes.size()), bytes.data());
}

const std::vector<uint8_t> kKey(32, 0x5C);
// Sixteen ASCII characters make one cipher block, and both Read and Seal use it as the IV.
const std::vector<uint8_t> kIv = Bytes("0123456789abcdef");

// A read of the channel: `header` bytes, then u32, IV, s32 length field, cipher text, extra.
std::vector<uint8_t> Read(size_t header, int32_t lengthField, const std::vector<uint8_t>& cipher,
                          size_t extra = 0) {
    WireWriter w;
    w.bytes(std::vector<uint8_t>(header, 0xEE));
    w.u32(0xDEADBEEF);
    w.bytes(kIv);
    w.s32(lengthField);
    w.bytes(cipher);
    w.bytes(std::vector<uint8_t>(extra, 0xAA));
    return w.result();
}

std::vector<uint8_t> Seal(const std::vector<uint8_t>& plaintext,
                          const std::vector<uint8_t>& key = kKey) {
    ByteBuffer keyBuffer, iv, in, out;
    Fill(keyBuffer, key);
    Fill(iv, kIv);
    Fill(in, plaintext);
    AesCbcCipher cipher(keyBuffer, iv);
    // 1 means the cipher succeeded, and the sealed bytes are then copied out of the output buffer.
    EXPECT_EQ(cipher.crypt(0, in, out), 1);
    return {out.data(), out.data() + out.length()};
}

NoticeWord OpenUnder(const KeyNotice& notice, const std::vector<uint8_t>& key) {
    ByteBuffer keyBuffer;
    Fill(keyBuffer, key);
    return OpenKeyNotice(notice, keyBuffer);
}

// A notice is found only when 0 ≤ length field ≤ the bytes left after the fields. With an 8-byte
// header the read is 8 + 24 + 32 = 64 bytes, so 32 fits and 33 would need a 65th byte. A negative
// field is refused and not turned into a huge size.
TEST(KeyNotice, LengthFieldMustKeepTheCipherTextInsideTheRead) {
    const std::vector<uint8_t> cipher(32, 0x11);
    struct Case {
        const char* what;
        size_t header;
        int32_t lengthField;
        size_t extra;
        bool found;
        size_t cipherSize;
    } cases[] = {
        {"exact fit after the header", 8, 32, 0, true, 32},
        {"exact fit without header", 0, 32, 0, true, 32},
        {"bytes after the cipher text are not read", 8, 32, 7, true, 32},
        {"shorter cipher text than sent", 8, 16, 0, true, 16},
        {"empty cipher text", 8, 0, 0, true, 0},
        {"one byte past the read", 8, 33, 0, false, 0},
        {"far past the read", 0, 0x7FFFFFFF, 0, false, 0},
        {"negative", 8, -1, 0, false, 0},
        {"most negative", 8, INT32_MIN, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = Read(c.header, c.lengthField, cipher, c.extra);
        auto notice = LocateKeyNotice(read, c.header);
        ASSERT_EQ(notice.has_value(), c.found);
        if (c.found) {
            EXPECT_EQ(notice->cipherText.size(), c.cipherSize);
            // The cipher text points into the read itself, past the header, the 4-byte u32, the
            // 16-byte IV and the 4-byte length: 24 bytes after the header.
            EXPECT_EQ(notice->cipherText.data(), read.data() + c.header + 24);
            EXPECT_EQ(std::vector<uint8_t>(notice->iv.begin(), notice->iv.end()), kIv);
        }
    }
}

TEST(KeyNotice, ReadTooShortForTheFieldsHasNoNotice) {
    // A header of 8, the 24 bytes of fields and an empty cipher text make 32 bytes. Every shorter
    // prefix lacks part of a field and has no notice, and the full 32 bytes have one.
    const auto read = Read(8, 0, {});
    for (size_t size = 0; size < read.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(LocateKeyNotice(std::span(read.data(), size), 8));
    }
    EXPECT_TRUE(LocateKeyNotice(read, 8));
}

// Only the start of the plaintext counts, byte for byte and with case. Bytes after a word are
// ignored, so "disconnectedconnected" is Disconnected, while a leading space, a changed case or a
// cut word gives None.
TEST(KeyNotice, PlaintextIsRecognisedByItsBeginningCaseSensitively) {
    using std::string_literals::operator""s;
    struct Case {
        std::string plaintext;
        NoticeWord word;
    } cases[] = {
        {"connected", NoticeWord::Connected},
        {"connected\0"s, NoticeWord::Connected},
        {"connectedXYZ", NoticeWord::Connected},
        {"disconnected", NoticeWord::Disconnected},
        {"disconnectedconnected", NoticeWord::Disconnected},
        {"RDTDisconnected", NoticeWord::RDTDisconnected},
        {"RDTDisconnected\0trailing"s, NoticeWord::RDTDisconnected},
        {"Connected", NoticeWord::None},
        {"connecteD", NoticeWord::None},
        {"Disconnected", NoticeWord::None},
        {"rdtDisconnected", NoticeWord::None},
        {"RDTDisconnecte", NoticeWord::None},
        {"connecte", NoticeWord::None},
        {" connected", NoticeWord::None},
        {"", NoticeWord::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plaintext);
        EXPECT_EQ(ClassifyPlaintext(Bytes(c.plaintext)), c.word);
    }
}

TEST(KeyNotice, OpensOnlyUnderTheNoticeKey) {
    // Twelve bytes of plaintext seal to one 16-byte block.
    const auto sealed = Seal(Bytes("disconnected"));
    const auto read = Read(8, int32_t(sealed.size()), sealed);
    auto notice = LocateKeyNotice(read, 8);
    ASSERT_TRUE(notice);
    EXPECT_EQ(OpenUnder(*notice, kKey), NoticeWord::Disconnected);

    std::vector<uint8_t> wrongKey = kKey;
    // One flipped bit in the last key byte is enough to make the notice open to None.
    wrongKey[31] ^= 1;
    EXPECT_EQ(OpenUnder(*notice, wrongKey), NoticeWord::None);

    // Not whole blocks: the cipher refuses it.
    const auto cutRead = Read(8, int32_t(sealed.size() - 1), sealed);
    auto cut = LocateKeyNotice(cutRead, 8);
    ASSERT_TRUE(cut);
    EXPECT_EQ(OpenUnder(*cut, kKey), NoticeWord::None);

    // An empty plaintext is one block of padding and says nothing.
    const auto empty = Seal({});
    const auto emptyRead = Read(0, int32_t(empty.size()), empty);
    auto emptyNotice = LocateKeyNotice(emptyRead, 0);
    ASSERT_TRUE(emptyNotice);
    EXPECT_EQ(OpenUnder(*emptyNotice, kKey), NoticeWord::None);
}

TEST(SignalTimings, OverridesOnlyTheNamedWaits) {
    // Only the four named keys change, and exchangeWaitMs keeps its ChannelTimings default.
    auto timings = ParseSignalTimings("attempts=2,openpause=10,cycle=200,responder=50");
    ASSERT_TRUE(timings);
    EXPECT_EQ(timings->channel.openAttempts, 2u);
    EXPECT_EQ(timings->channel.openPauseMs, 10u);
    EXPECT_EQ(timings->readCycleMs, 200u);
    EXPECT_EQ(timings->responderWaitMs, 50u);
    EXPECT_EQ(timings->channel.exchangeWaitMs, ChannelTimings{}.exchangeWaitMs);

    const SignalTimings defaults;
    EXPECT_EQ(defaults.readCycleMs, 2500u);
    EXPECT_EQ(defaults.channel.openAttempts, 4u);
    EXPECT_EQ(defaults.channel.openPauseMs, 1500u);
    EXPECT_EQ(defaults.responderWaitMs, 3000u);
    // A missing '=', an empty or non-numeric value, an unknown key or a negative number each make
    // the whole string invalid.
    for (const char* bad : {"cycle", "cycle=", "cycle=x", "first=10", "cycle=-1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseSignalTimings(bad));
    }
}

}  // namespace
}  // namespace tv
