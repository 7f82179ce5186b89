/*
 * Tests the byte layouts and bounds checks of the remote wire formats: app login request and
 * answer, sealed request and reply, token info record, and key command payloads and replies. Each
 * test builds a message, parses it back, then cuts or alters bytes. Parsers must reject input that
 * is too short. In some cases they must still return a value but flag a bad field.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/remote/app_login_wire.h"
#include "core/remote/key_command_wire.h"
#include "core/remote/sealed_envelope_wire.h"
#include "core/remote/token_info_record.h"
#include "core/remote/wire.h"

namespace tv {
namespace {

// A blob with the P-521 magic and key-length header followed by 2 * kP521KeyLength filler bytes,
// so parsers see a well-formed P-521 header without a real key.
std::vector<uint8_t> P521Blob() {
    WireWriter w;
    w.u32(kP521PublicMagic);
    w.u32(kP521KeyLength);
    std::vector<uint8_t> point(2 * kP521KeyLength, 0x5A);
    w.bytes(point);
    return std::move(w.result());
}

TEST(AppLoginWire, RequestLayout) {
    auto blob = P521Blob();
    Challenge challenge{1, 2, 3, 4, 5, 6, 7, 8};
    auto request = BuildAppLoginRequest(blob, challenge);
    // The request is the blob plus 16 header bytes, and its first eight bytes are pinned to fixed
    // values.
    ASSERT_EQ(request.size(), 16 + kP521BlobSize);
    EXPECT_EQ(std::vector<uint8_t>(request.begin(), request.begin() + 8),
              (std::vector<uint8_t>{0, 0, 0, 0, 14, 0, 140, 0}));
    auto parsed = ParseAppLoginRequest(request);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->challenge, challenge);
    EXPECT_EQ(parsed->publicBlob.size(), kP521BlobSize);
}

TEST(AppLoginWire, AnswerMustHoldItsFields) {
    auto blob = P521Blob();
    Challenge echo{9, 9, 9, 9, 8, 8, 8, 8};
    auto good = BuildAppLoginAnswer(0, 77, blob, echo);
    auto parsed = ParseAppLoginAnswer(good);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->keyFits);
    EXPECT_EQ(parsed->sessionId, 77u);
    EXPECT_EQ(parsed->echo, echo);

    struct Case {
        const char* what;
        std::vector<uint8_t> answer;
        bool parses;
    };
    // Drops the last byte, which cuts the echo short.
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    auto negative = good;
    // Bytes 6 and 7 are overwritten so the field the cases call M is negative or claims more bytes
    // than the answer holds.
    negative[6] = 0xFF;
    negative[7] = 0xFF;
    auto tooLarge = good;
    tooLarge[6] = 0x00;
    tooLarge[7] = 0x7F;
    auto wrongMagic = good;
    // Flips one bit of byte 8 so the blob no longer starts with the P-521 magic.
    wrongMagic[8] ^= 1;
    std::vector<uint8_t> shortBlob(blob.begin(), blob.begin() + 100);
    const Case cases[] = {
        {"empty", {}, false},
        {"seven bytes", std::vector<uint8_t>(good.begin(), good.begin() + 7), false},
        {"echo cut", cut, true},
        {"negative M", negative, true},
        {"M beyond the bytes", tooLarge, true},
        {"not a P-521 blob", wrongMagic, true},
        {"short blob", BuildAppLoginAnswer(0, 77, shortBlob, echo), true},
    };
    // The first two cases are too short for the fixed fields and must not parse. The others parse
    // but must report keyFits false, so a bad key or echo is flagged rather than rejected.
    for (const auto& c : cases) {
        auto result = ParseAppLoginAnswer(c.answer);
        EXPECT_EQ(bool(result), c.parses) << c.what;
        if (result) {
            EXPECT_FALSE(result->keyFits) << c.what;
        }
    }
}

TEST(SealedEnvelopeWire, RequestAndReplyLayout) {
    std::vector<uint8_t> iv(16, 0xA5), cipher(32, 0x3C);
    // The session id is stored little-endian at offset 0, so 0x01020304 puts 0x04 in byte 0. The
    // 16-byte IV follows, and the length sits at offset 4 + 16 = 20. Header and cipher text
    // together give 24 + 32 bytes.
    auto request = BuildSealedRequest(0x01020304, iv, cipher);
    ASSERT_EQ(request.size(), 24u + 32u);
    EXPECT_EQ(request[0], 0x04);
    EXPECT_EQ(request[20], 32);
    auto parsed = ParseSealedRequest(request);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->sessionId, 0x01020304u);
    EXPECT_EQ(parsed->cipherText.size(), 32u);

    auto reply = BuildSealedReply(0, cipher);
    auto opened = ParseSealedReply(reply);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->status, 0);
    EXPECT_EQ(opened->cipherText.size(), 32u);
}

TEST(SealedEnvelopeWire, RepliesShorterThanTheirFieldsFail) {
    std::vector<uint8_t> cipher(32, 1);
    auto reply = BuildSealedReply(0, cipher);
    auto lying = reply;
    lying[2] = 48;  // C' says 48, 32 follow
    // One byte is too short for the fields, and 0, 0, 32, 0 claims 32 bytes of cipher text when
    // none follow.
    EXPECT_FALSE(ParseSealedReply(std::vector<uint8_t>{0}));
    EXPECT_FALSE(ParseSealedReply(std::vector<uint8_t>{0, 0, 32, 0}));
    EXPECT_FALSE(ParseSealedReply(lying));
    // A nonzero status with nothing after it still parses, with empty cipher text.
    auto failed = ParseSealedReply(std::vector<uint8_t>{1, 0});
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 1);
    EXPECT_TRUE(failed->cipherText.empty());

    std::vector<uint8_t> iv(16, 0);
    auto partial = BuildSealedRequest(5, iv, std::vector<uint8_t>(20, 0));
    // Twenty bytes is not a multiple of the 16-byte AES block, so the request is refused.
    EXPECT_FALSE(ParseSealedRequest(partial)) << "cipher text not whole blocks";
}

// Only three fields are taken from the 210-byte record. The name begins at byte 6 and the blank
// flag sits at byte 43; any value but 1 reads as not blank.
TEST(TokenInfoRecord, ThreeFieldsFrom210Bytes) {
    auto wire = BuildTokenInfoWire({0xCAFEBABE, 3, 1}, "TV-0001");
    auto record = ParseTokenInfoRecord(wire);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->serial, 0xCAFEBABEu);
    EXPECT_EQ(record->index, 3);
    EXPECT_EQ(record->blank, 1);
    EXPECT_EQ(wire[6], 'T');

    wire[43] = 2;
    EXPECT_EQ(ParseTokenInfoRecord(wire)->blank, 0) << "only 1 means blank";
    EXPECT_FALSE(ParseTokenInfoRecord(std::span(wire).first(209)));
}

TEST(KeyCommandWire, PayloadSizesAndRoundTrip) {
    std::vector<uint32_t> two{1, 2}, many(64, 7), fortyEight(48, 9);
    struct Case {
        std::vector<uint8_t> payload;
        size_t size;
        uint16_t code;
    };
    // Expected sizes: WriteWordsPayload with 64 words is 10 + 256 = 266 bytes, and DecipherPayload
    // with 48 words is 8 + 192 = 200. Each payload must parse back to its own code and fail once
    // its last byte is cut.
    const Case cases[] = {
        {KeyInfoPayload(2), 4, kKeyInfoCommand},
        {WriteWordsPayload(11, 513, many), 10 + 4 * 64, kWriteWordsCommand},
        {ReadWordsPayload(11, 9, 2), 10, kReadWordsCommand},
        {DecipherPayload(11, fortyEight), 8 + 4 * 48, kDecipherCommand},
        {CountKeysPayload(0), 4, kCountKeysCommand},
        {ReleasePayload(1700000000), 10, kReleaseCommand},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.payload.size(), c.size) << c.code;
        auto parsed = ParseKeyCommand(c.payload);
        ASSERT_TRUE(parsed) << c.code;
        EXPECT_EQ(parsed->code, c.code);
        std::vector<uint8_t> cut(c.payload.begin(), c.payload.end() - 1);
        EXPECT_FALSE(ParseKeyCommand(cut)) << c.code;
    }
    auto write = ParseKeyCommand(WriteWordsPayload(11, 513, two));
    EXPECT_EQ(write->serial, 11u);
    EXPECT_EQ(write->first, 513);
    EXPECT_EQ(write->words, two);
    // The release time is signed, so -5 survives the round trip.
    EXPECT_EQ(ParseKeyCommand(ReleasePayload(-5))->unixSeconds, -5);
}

TEST(KeyCommandWire, ReplyWordsNeedAllTheirBytes) {
    std::vector<uint32_t> words{0x11223344, 0x55667788};
    auto reply = ResultWordsReply(2, words);
    EXPECT_EQ(ReplyResult(reply), 2);
    EXPECT_EQ(ReplyWords(reply, 2), words);
    // Nine bytes cannot hold the result and both words, so ReplyWords fails rather than return
    // part of them; a single byte is too short even for ReplyResult.
    EXPECT_FALSE(ReplyWords(std::span(reply).first(9), 2));
    EXPECT_FALSE(ReplyResult(std::vector<uint8_t>{7}));
}

}  // namespace
}  // namespace tv
