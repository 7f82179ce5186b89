// appLogin and the sealed envelope as an independent writer lays them out
// (tests/interop/wire_vectors.py). ECDH and the IVs are random in a session, so the vectors fix
// the public blobs, the challenge, the session key and the IV; the key pair's export of the
// fixed blobs is held to the same vectors in ecc_key_pair_test.cpp.

#include <gtest/gtest.h>

#include <span>

#include "core/crypto/aes_cbc_cipher.h"
#include "core/crypto/xtea.h"
#include "core/remote/app_login_wire.h"
#include "core/remote/sealed_envelope_wire.h"
#include "tests/interop/wire_vectors.h"

namespace tv {
namespace {

// std::span has no operator==, so spans are copied into vectors before EXPECT_EQ compares and
// prints them.
std::vector<uint8_t> Of(std::span<const uint8_t> bytes) {
    return {bytes.begin(), bytes.end()};
}

// Loads the bytes into a ByteBuffer through assign, which takes a 32-bit length and a data
// pointer.
void Fill(ByteBuffer& buffer, std::span<const uint8_t> bytes) {
    buffer.assign(uint32_t(bytes.size()), bytes.data());
}

// AES-256-CBC under the vectors' session key and IV.
std::vector<uint8_t> Crypt(int decrypt, std::span<const uint8_t> in) {
    ByteBuffer key, iv, inBuffer, out;
    Fill(key, vectors::Bytes(vectors::kSessionKey));
    Fill(iv, vectors::Bytes(vectors::kSealIv));
    Fill(inBuffer, in);
    AesCbcCipher cipher(key, iv);
    // Each call builds a new cipher from the fixed key and IV; the tests pass 0 to seal and 1 to
    // open. EXPECT_EQ does not stop the test, so the output is still returned and the caller's
    // comparison reports any mismatch as well.
    EXPECT_EQ(cipher.crypt(decrypt, inBuffer, out), 1);
    return {out.data(), out.data() + out.length()};
}

// The span must be no longer than a Challenge, because std::copy does no bounds check; a shorter
// span leaves the tail zero.
Challenge ChallengeOf(std::span<const uint8_t> bytes) {
    Challenge challenge{};
    std::copy(bytes.begin(), bytes.end(), challenge.begin());
    return challenge;
}

// The builder must reproduce the vector byte for byte, and the parser must recover the same blob
// and challenge from it.
TEST(AppLoginVector, RequestOfTheTables) {
    const auto request = vectors::Bytes(vectors::kAppLoginRequest);
    const auto ownBlob = vectors::Bytes(vectors::kOwnPublicBlob);
    const Challenge challenge = ChallengeOf(vectors::Bytes(vectors::kChallenge));
    EXPECT_EQ(BuildAppLoginRequest(ownBlob, challenge), request);

    auto parsed = ParseAppLoginRequest(request);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(Of(parsed->publicBlob), Of(ownBlob));
    EXPECT_EQ(parsed->challenge, challenge);
    EXPECT_TRUE(IsP521PublicBlob(ownBlob));
}

TEST(AppLoginVector, AnswerOfTheTablesProvesTheLoginKey) {
    const auto answer = vectors::Bytes(vectors::kAppLoginAnswer);
    auto parsed = ParseAppLoginAnswer(answer);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->connstatus, 0);
    EXPECT_EQ(parsed->sessionId, vectors::kSessionId);
    ASSERT_TRUE(parsed->keyFits);
    const auto peerBlob = vectors::Bytes(vectors::kPeerPublicBlob);
    EXPECT_EQ(Of(parsed->peerKey), Of(peerBlob));

    // The echo is the challenge under XTEA with the app login key. A copy is deciphered, so
    // parsed->echo stays intact for the rebuild below.
    Challenge echo = parsed->echo;
    XteaDecipherBytes(echo.data(), vectors::Bytes(vectors::kAppLoginKey).data());
    EXPECT_EQ(echo, ChallengeOf(vectors::Bytes(vectors::kChallenge)));

    // Rebuilding from the parsed fields must give back the exact answer bytes.
    EXPECT_EQ(BuildAppLoginAnswer(0, vectors::kSessionId, peerBlob, parsed->echo), answer);
}

TEST(SealedEnvelopeVector, RequestOfTheTables) {
    const auto request = vectors::Bytes(vectors::kSealedRequest);
    const auto iv = vectors::Bytes(vectors::kSealIv);
    // The cipher text is made here from the fixed key and IV, so the envelope test does not depend
    // on a random IV.
    const auto cipherText = Crypt(0, vectors::Bytes(vectors::kRequestPayload));
    EXPECT_EQ(BuildSealedRequest(vectors::kSessionId, iv, cipherText), request);

    auto parsed = ParseSealedRequest(request);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->sessionId, vectors::kSessionId);
    EXPECT_EQ(Of(parsed->iv), iv);
    EXPECT_EQ(Crypt(1, parsed->cipherText), vectors::Bytes(vectors::kRequestPayload));
}

// The reply is built from a status and cipher text only, with no IV of its own; here it is opened
// with the same seal IV as the request.
TEST(SealedEnvelopeVector, ReplyOfTheTables) {
    const auto reply = vectors::Bytes(vectors::kSealedReply);
    auto parsed = ParseSealedReply(reply);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->status, 0);
    EXPECT_EQ(Crypt(1, parsed->cipherText), vectors::Bytes(vectors::kReplyPayload));
    EXPECT_EQ(BuildSealedReply(0, Crypt(0, vectors::Bytes(vectors::kReplyPayload))), reply);
}

}  // namespace
}  // namespace tv
