#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/sha.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/crypto/aes_cbc_cipher.h"
#include "core/crypto/ecc_key_pair.h"
#include "core/crypto/little_endian.h"

namespace tv {
namespace {

// A sealed request of the remote token session is about this size.
constexpr uint32_t kTextLength = 1600;

std::vector<uint8_t> Pattern(size_t n, uint8_t start) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(start + i);
    return bytes;
}

void WrapperAesEncrypt(benchmark::State& state) {
    const std::vector<uint8_t> keyBytes = Pattern(32, 0x40);
    const std::vector<uint8_t> ivBytes = Pattern(16, 0xA0);
    const std::vector<uint8_t> textBytes = Pattern(kTextLength, 0);
    ByteBuffer key;
    ByteBuffer iv;
    ByteBuffer text;
    key.assign(32, keyBytes.data());
    iv.assign(16, ivBytes.data());
    text.assign(kTextLength, textBytes.data());
    AesCbcCipher cipher(key, iv);
    ByteBuffer out;
    for (auto _ : state) {
        if (cipher.crypt(0, text, out) != 1) {
            state.SkipWithError("crypt");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kTextLength);
}
BENCHMARK(WrapperAesEncrypt);

void RawEvpAesEncrypt(benchmark::State& state) {
    const std::vector<uint8_t> key = Pattern(32, 0x40);
    const std::vector<uint8_t> iv = Pattern(16, 0xA0);
    const std::vector<uint8_t> text = Pattern(kTextLength, 0);
    std::vector<uint8_t> out(kTextLength + 16);
    for (auto _ : state) {
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int n = 0;
        int last = 0;
        const bool done =
            EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) == 1 &&
            EVP_EncryptUpdate(ctx, out.data(), &n, text.data(), int(text.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx, out.data() + n, &last) == 1;
        EVP_CIPHER_CTX_free(ctx);
        if (!done) {
            state.SkipWithError("EVP encrypt");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kTextLength);
}
BENCHMARK(RawEvpAesEncrypt);

std::vector<uint8_t> PeerBlob() {
    EccKeyPair peer;
    ByteBuffer blob;
    if (peer.generate(kEccP521Bits) != 1 || peer.exportPublicBlob(blob) != 1)
        std::abort();
    return std::vector<uint8_t>(blob.data(), blob.data() + blob.length());
}

void WrapperEccGenerateDerive(benchmark::State& state) {
    const std::vector<uint8_t> peerBytes = PeerBlob();
    ByteBuffer peer;
    peer.assign(uint32_t(peerBytes.size()), peerBytes.data());
    EccKeyPair own;
    ByteBuffer sessionKey;
    for (auto _ : state) {
        if (own.generate(kEccP521Bits) != 1 || own.deriveSessionKey(peer, sessionKey) != 1) {
            state.SkipWithError("generate/derive");
            break;
        }
        benchmark::DoNotOptimize(sessionKey.data());
    }
}
BENCHMARK(WrapperEccGenerateDerive)->Unit(benchmark::kMicrosecond);

void RawEvpEccGenerateDerive(benchmark::State& state) {
    const std::vector<uint8_t> blob = PeerBlob();
    uint8_t point[133];
    point[0] = 0x04;
    std::copy(blob.begin() + 8, blob.end(), point + 1);
    char group[] = "P-521";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point),
        OSSL_PARAM_construct_end(),
    };
    uint8_t secret[66];
    uint8_t sessionKey[SHA_DIGEST_LENGTH];
    for (auto _ : state) {
        EVP_PKEY* own = EVP_EC_gen("P-521");
        EVP_PKEY_CTX* importer = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
        EVP_PKEY* peer = nullptr;
        EVP_PKEY_CTX* agreement = EVP_PKEY_CTX_new_from_pkey(nullptr, own, nullptr);
        size_t length = sizeof secret;
        const bool done = own != nullptr && EVP_PKEY_fromdata_init(importer) == 1 &&
                          EVP_PKEY_fromdata(importer, &peer, EVP_PKEY_PUBLIC_KEY, params) == 1 &&
                          EVP_PKEY_derive_init(agreement) == 1 &&
                          EVP_PKEY_derive_set_peer(agreement, peer) == 1 &&
                          EVP_PKEY_derive(agreement, secret, &length) == 1 &&
                          EVP_Digest(secret, length, sessionKey, nullptr, EVP_sha1(), nullptr) == 1;
        EVP_PKEY_CTX_free(agreement);
        EVP_PKEY_free(peer);
        EVP_PKEY_CTX_free(importer);
        EVP_PKEY_free(own);
        if (!done) {
            state.SkipWithError("EVP generate/derive");
            break;
        }
        benchmark::DoNotOptimize(sessionKey);
    }
}
BENCHMARK(RawEvpEccGenerateDerive)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tv
