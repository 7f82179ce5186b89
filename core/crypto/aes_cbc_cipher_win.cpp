#include <cstdio>
#include <cstring>
#include <new>

#include "core/crypto/aes_cbc_cipher.h"
#include "core/crypto/aes_cbc_rules.h"
#include "core/crypto/cng_handles.h"
#include "core/crypto/secure_wipe.h"

// Wine 8's CNG refuses only a pad byte above 16 (a pad byte 0, or pad bytes that differ,
// pass), where OpenSSL checks the whole pad: the stricter padding cases are tested on Linux.

namespace tv {

// Members are destroyed last to first: the key before the memory it lives in, the provider last.
struct AesCbcCipher::Backend {
    CngAlgorithm algorithm;
    HeapBytes keyObject;
    CngKey key;
};

AesCbcCipher::AesCbcCipher(const ByteBuffer& key, const ByteBuffer& iv)
    : backend_(new (std::nothrow) Backend) {
    if (!backend_) {
        return;
    }
    backend_->algorithm = OpenCngAlgorithm(BCRYPT_AES_ALGORITHM);
    if (!backend_->algorithm) {
        return;
    }
    BCRYPT_ALG_HANDLE algorithm = backend_->algorithm.get();
    DWORD objectLength = 0;
    ULONG got = 0;
    if (!BCRYPT_SUCCESS(BCryptGetProperty(algorithm, BCRYPT_OBJECT_LENGTH,
                                          reinterpret_cast<PUCHAR>(&objectLength),
                                          sizeof objectLength, &got, 0))) {
        return;
    }
    backend_->keyObject = AllocateHeapBytes(objectLength);
    if (!backend_->keyObject) {
        return;
    }
    DWORD blockLength = 0;
    if (!BCRYPT_SUCCESS(BCryptGetProperty(algorithm, BCRYPT_BLOCK_LENGTH,
                                          reinterpret_cast<PUCHAR>(&blockLength),
                                          sizeof blockLength, &got, 0)) ||
        blockLength != kAesBlockLength) {
        return;
    }
    uint8_t block[kAesBlockLength];
    FillAesIv(iv, block, kAesBlockLength);
    if (!iv_.assign(kAesBlockLength, block)) {
        return;
    }
    NTSTATUS status =
        BCryptSetProperty(algorithm, BCRYPT_CHAINING_MODE,
                          reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_CBC)),
                          sizeof BCRYPT_CHAIN_MODE_CBC, 0);
    if (!BCRYPT_SUCCESS(status)) {
        std::wprintf(L"**** Error 0x%x returned by BCryptSetProperty\n", unsigned(status));
        return;
    }
    uint8_t material[kAesKeyMaterialLength];
    FillAesKeyMaterial(key, material);
    BCRYPT_KEY_HANDLE made = nullptr;
    status = BCryptGenerateSymmetricKey(algorithm, &made, backend_->keyObject.get(), objectLength,
                                        material, sizeof material, 0);
    SecureWipe(material, sizeof material);
    if (!BCRYPT_SUCCESS(status)) {
        std::wprintf(L"**** Error 0x%x returned by BCryptGenerateSymmetricKey\n", unsigned(status));
        return;
    }
    backend_->key.reset(made);
    ready_ = 1;
}

AesCbcCipher::~AesCbcCipher() = default;

int AesCbcCipher::crypt(int decrypt, const ByteBuffer& in, ByteBuffer& out) {
    if (ready_ == 0) {
        return 0;
    }
    // CNG advances the IV it is given; the stored one must stay as built.
    ByteBuffer iv;
    if (!iv.assign(iv_.length(), iv_.data())) {
        return 0;
    }
    // CNG takes its input as writable memory.
    const ULONG n = in.length();
    HeapBytes work = AllocateHeapBytes(n);
    if (!work) {
        return 0;
    }
    if (n != 0) {
        std::memcpy(work.get(), in.data(), n);
    }
    BCRYPT_KEY_HANDLE key = backend_->key.get();
    ULONG size = 0;
    NTSTATUS status = decrypt != 0
                          ? BCryptDecrypt(key, work.get(), n, nullptr, iv.data(), iv.length(),
                                          nullptr, 0, &size, BCRYPT_BLOCK_PADDING)
                          : BCryptEncrypt(key, work.get(), n, nullptr, iv.data(), iv.length(),
                                          nullptr, 0, &size, BCRYPT_BLOCK_PADDING);
    if (!BCRYPT_SUCCESS(status)) {
        std::wprintf(decrypt != 0 ? L"**** Error 0x%x returned by BCryptEncrypt2\n"
                                  : L"**** Error 0x%x returned by BCryptEncrypt1\n",
                     unsigned(status));
        return 0;
    }
    HeapBytes output = AllocateHeapBytes(size);
    if (!output) {
        std::wprintf(L"**** memory allocation failed\n");
        return 0;
    }
    ULONG produced = 0;
    status = decrypt != 0 ? BCryptDecrypt(key, work.get(), n, nullptr, iv.data(), iv.length(),
                                          output.get(), size, &produced, BCRYPT_BLOCK_PADDING)
                          : BCryptEncrypt(key, work.get(), n, nullptr, iv.data(), iv.length(),
                                          output.get(), size, &produced, BCRYPT_BLOCK_PADDING);
    if (!BCRYPT_SUCCESS(status)) {
        std::wprintf(decrypt != 0 ? L"**** Error 0x%x returned by BCryptDecrypt4\n"
                                  : L"**** Error 0x%x returned by BCryptEncrypt3\n",
                     unsigned(status));
        return 0;
    }
    if (!out.assign(decrypt != 0 ? produced : size, output.get())) {
        std::wprintf(L"**** memory allocation failed\n");
        return 0;
    }
    return 1;
}

}  // namespace tv
