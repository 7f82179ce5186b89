#include <openssl/err.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>

#include "core/crypto/aes_cbc_cipher.h"
#include "core/crypto/aes_cbc_rules.h"
#include "core/crypto/openssl_handles.h"
#include "core/crypto/secret_bytes.h"
#include "core/crypto/secure_wipe.h"

namespace tv {
namespace {

// The traces name the CNG steps as on Windows; OpenSSL's error code stands in for the status.
void TraceFailure(const char* step) {
    std::printf("**** Error 0x%lx returned by %s\n", ERR_peek_last_error(), step);
    ERR_clear_error();
}

// EVP counts in int, a ByteBuffer in unsigned 32 bits.
bool UpdateInChunks(EVP_CIPHER_CTX* ctx, const uint8_t* in, uint32_t n, uint8_t* out,
                    uint32_t& produced) {
    constexpr uint32_t kChunk = 1u << 30;
    produced = 0;
    uint32_t done = 0;
    while (done < n) {
        const uint32_t part = n - done < kChunk ? n - done : kChunk;
        int written = 0;
        if (EVP_CipherUpdate(ctx, out + produced, &written, in + done, int(part)) != 1) {
            return false;
        }
        produced += uint32_t(written);
        done += part;
    }
    return true;
}

}  // namespace

// One context per direction, each holding the expanded key, so a call only resets the IV.
struct AesCbcCipher::Backend {
    EvpCipherPtr cipher;
    EvpCipherCtxPtr encrypt;
    EvpCipherCtxPtr decrypt;
};

AesCbcCipher::AesCbcCipher(const ByteBuffer& key, const ByteBuffer& iv)
    : backend_(new (std::nothrow) Backend) {
    if (!backend_) {
        return;
    }
    backend_->cipher.reset(EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr));
    if (!backend_->cipher) {
        ERR_clear_error();
        return;
    }
    uint8_t block[kAesBlockLength];
    FillAesIv(iv, block, kAesBlockLength);
    if (!iv_.assign(kAesBlockLength, block)) {
        return;
    }
    backend_->encrypt.reset(EVP_CIPHER_CTX_new());
    backend_->decrypt.reset(EVP_CIPHER_CTX_new());
    if (!backend_->encrypt || !backend_->decrypt) {
        return;
    }
    uint8_t material[kAesKeyMaterialLength];
    FillAesKeyMaterial(key, material);
    const bool made = EVP_CipherInit_ex2(backend_->encrypt.get(), backend_->cipher.get(), material,
                                         iv_.data(), 1, nullptr) == 1 &&
                      EVP_CipherInit_ex2(backend_->decrypt.get(), backend_->cipher.get(), material,
                                         iv_.data(), 0, nullptr) == 1;
    SecureWipe(material, sizeof material);
    if (!made) {
        TraceFailure("BCryptGenerateSymmetricKey");
        return;
    }
    ready_ = 1;
}

AesCbcCipher::~AesCbcCipher() = default;

int AesCbcCipher::crypt(int decrypt, const ByteBuffer& in, ByteBuffer& out) {
    if (ready_ == 0) {
        return 0;
    }
    EVP_CIPHER_CTX* ctx = decrypt != 0 ? backend_->decrypt.get() : backend_->encrypt.get();
    const uint32_t n = in.length();
    // PKCS#7 always adds 1..16 bytes; a decryption never gives more than it gets.
    const uint64_t size = decrypt != 0 ? n : (uint64_t(n) / kAesBlockLength + 1) * kAesBlockLength;
    if (size > UINT32_MAX) {
        TraceFailure("BCryptEncrypt1");
        return 0;
    }
    // Wiped when freed: it holds the plain text on the way in or out.
    SecretBytes output{uint32_t(size)};
    if (!output) {
        std::printf("**** memory allocation failed\n");
        return 0;
    }
    const char* step = decrypt != 0 ? "BCryptDecrypt4" : "BCryptEncrypt3";
    uint32_t produced = 0;
    int last = 0;
    if (EVP_CipherInit_ex2(ctx, nullptr, nullptr, iv_.data(), -1, nullptr) != 1 ||
        !UpdateInChunks(ctx, in.data(), n, output.data(), produced) ||
        EVP_CipherFinal_ex(ctx, output.data() + produced, &last) != 1) {
        TraceFailure(step);
        return 0;
    }
    produced += uint32_t(last);
    if (!out.assign(produced, output.data())) {
        std::printf("**** memory allocation failed\n");
        return 0;
    }
    return 1;
}

}  // namespace tv
