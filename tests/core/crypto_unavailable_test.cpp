// Runs with an OpenSSL configuration that loads no provider with algorithms, so that every
// construction and the random generator fail the way a missing CNG provider makes them fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/crypto/aes_cbc_cipher.h"
#include "core/crypto/ecc_key_pair.h"
#include "core/crypto/random_bytes.h"
#include "tests/core/buffer_bytes.h"

namespace tv {
namespace {

const uint8_t kBefore[] = {7, 7, 7};

TEST(CryptoUnavailable, CipherIsNotReadyAndAnswersZero) {
    ByteBuffer key;
    ByteBuffer iv;
    testing::internal::CaptureStdout();
    AesCbcCipher cipher(key, iv);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(cipher.ready(), 0);
    ByteBuffer in;
    in.assign(sizeof kBefore, kBefore);
    for (int decrypt : {0, 1}) {
        ByteBuffer out;
        out.assign(sizeof kBefore, kBefore);
        EXPECT_EQ(cipher.crypt(decrypt, in, out), 0);
        EXPECT_EQ(BufferBytes(out), BufferBytes(in));
    }
}

TEST(CryptoUnavailable, KeyPairSaysProviderErrorAndAnswersZero) {
    testing::internal::CaptureStdout();
    EccKeyPair pair;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "provider error");
    EXPECT_EQ(pair.generate(kEccP521Bits), 0);
    ByteBuffer out;
    out.assign(sizeof kBefore, kBefore);
    EXPECT_EQ(pair.exportPublicBlob(out), 0);
    std::vector<uint8_t> blob(kEccP521PublicBlobLength);
    ByteBuffer peer;
    peer.assign(uint32_t(blob.size()), blob.data());
    EXPECT_EQ(pair.deriveSessionKey(peer, out), 0);
    EXPECT_EQ(BufferBytes(out), std::vector<uint8_t>(kBefore, kBefore + 3));
}

TEST(CryptoUnavailable, RandomBytesReportsTheFailure) {
    uint8_t buffer[8] = {};
    EXPECT_EQ(RandomBytes(buffer, sizeof buffer), 0);
}

}  // namespace
}  // namespace tv
