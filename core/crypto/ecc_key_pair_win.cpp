/*
 * Implements EccKeyPair on CNG. The constructor opens the ECDH P-521 provider, and generate makes
 * and finalises a key pair on it. exportPublicBlob exports that key as BCRYPT_ECCPUBLIC_BLOB.
 * deriveSessionKey imports the peer blob on the same provider, agrees a secret and hashes it into
 * the session key. The CngAlgorithm, CngKey and CngSecret wrappers own the handles, so each early
 * return releases whatever was made so far.
 */
#include <cstdio>
#include <new>
#include <utility>

#include "core/crypto/cng_handles.h"
#include "core/crypto/ecc_key_pair.h"
#include "core/crypto/secret_bytes.h"

// Wine 8 has no ECDH P-521: this backend is built here but runs only on Windows.

namespace tv {

// Members are destroyed last to first: the own key before its provider.
struct EccKeyPair::Backend {
    CngAlgorithm algorithm;
    CngKey key;
};

EccKeyPair::EccKeyPair() : backend_(new (std::nothrow) Backend) {
    if (backend_) {
        backend_->algorithm = OpenCngAlgorithm(BCRYPT_ECDH_P521_ALGORITHM);
    }
    if (!backend_ || !backend_->algorithm) {
        backend_.reset();
        std::printf("provider error");
    }
}

EccKeyPair::~EccKeyPair() = default;

int EccKeyPair::generate(int bits) {
    if (!backend_) {
        return 0;
    }
    // The old key goes first, so a failed attempt leaves no own key rather than a stale one.
    backend_->key.reset();
    BCRYPT_KEY_HANDLE made = nullptr;
    if (!BCRYPT_SUCCESS(BCryptGenerateKeyPair(backend_->algorithm.get(), &made, ULONG(bits), 0))) {
        return 0;
    }
    // The key is owned before it is finalised, so a failed finalise destroys the half-made key.
    CngKey key(made);
    if (!BCRYPT_SUCCESS(BCryptFinalizeKeyPair(key.get(), 0))) {
        return 0;
    }
    backend_->key = std::move(key);
    return 1;
}

int EccKeyPair::exportPublicBlob(ByteBuffer& out) {
    if (!backend_ || !backend_->key) {
        return 0;
    }
    // Two calls: the first asks only for the size, and the second fills a heap block of that size,
    // which is wiped when freed.
    ULONG size = 0;
    if (!BCRYPT_SUCCESS(BCryptExportKey(backend_->key.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB,
                                        nullptr, 0, &size, 0))) {
        return 0;
    }
    HeapBytes blob = AllocateHeapBytes(size);
    ULONG exported = 0;
    if (!blob ||
        !BCRYPT_SUCCESS(BCryptExportKey(backend_->key.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB,
                                        blob.get(), size, &exported, 0))) {
        return 0;
    }
    return out.assign(exported, blob.get()) ? 1 : 0;
}

int EccKeyPair::deriveSessionKey(const ByteBuffer& peerBlob, ByteBuffer& out) {
    if (!backend_ || !backend_->key) {
        return 0;
    }
    BCRYPT_KEY_HANDLE imported = nullptr;
    if (!BCRYPT_SUCCESS(BCryptImportKeyPair(
            backend_->algorithm.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, &imported,
            const_cast<PUCHAR>(peerBlob.data()), peerBlob.length(), 0))) {
        return 0;
    }
    // The peer and secret handles are released in reverse order of creation when the function
    // returns.
    const CngKey peer(imported);
    BCRYPT_SECRET_HANDLE agreed = nullptr;
    if (!BCRYPT_SUCCESS(BCryptSecretAgreement(backend_->key.get(), peer.get(), &agreed, 0))) {
        return 0;
    }
    const CngSecret secret(agreed);
    // The buffer is sized by a TLS_PRF size query, which covers the 20 bytes of the hash.
    ULONG size = 0;
    if (!BCRYPT_SUCCESS(
            BCryptDeriveKey(secret.get(), BCRYPT_KDF_TLS_PRF, nullptr, nullptr, 0, &size, 0))) {
        return 0;
    }
    SecretBytes sessionKey(size);
    ULONG produced = 0;
    // BCRYPT_KDF_HASH is called with no parameter list to hash the agreed secret; the length
    // handed out is produced, not the queried size.
    if (!sessionKey || !BCRYPT_SUCCESS(BCryptDeriveKey(secret.get(), BCRYPT_KDF_HASH, nullptr,
                                                       sessionKey.data(), size, &produced, 0))) {
        return 0;
    }
    return out.assign(produced, sessionKey.data()) ? 1 : 0;
}

}  // namespace tv
