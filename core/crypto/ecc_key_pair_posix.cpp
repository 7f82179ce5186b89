/*
 * Implements EccKeyPair on OpenSSL 3. The constructor builds a P-521 key generation context and
 * generate fills the own key from it. exportPublicBlob writes that key in the CNG public blob
 * layout. deriveSessionKey turns a peer blob back into an OpenSSL key, runs ECDH and hashes the
 * 66-byte shared x with SHA-1. The blob layout is built and parsed here, so both backends exchange
 * the same bytes. Every failing OpenSSL step clears the thread's error queue and answers 0, and
 * secrets are held only in SecretBytes, which wipe them.
 */
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstdio>
#include <new>

#include "core/crypto/little_endian.h"
#include "core/crypto/openssl_handles.h"
#include "core/crypto/openssl_public_blob.h"
#include "core/crypto/secret_bytes.h"

namespace tv {
namespace {

constexpr char kCurve[] = "P-521";
// An uncompressed point: 0x04, X, Y.
constexpr uint32_t kEncodedPointLength = 1 + 2 * kEccP521KeyLength;

EvpPkeyCtxPtr MakeKeyGeneration() {
    EvpPkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_group_name(ctx.get(), kCurve) != 1) {
        return nullptr;
    }
    return ctx;
}

// The blob's header must name P-521; the point must lie on the curve (checked by OpenSSL
// when it decodes the point).
EvpPkeyPtr ImportPublicBlob(const ByteBuffer& blob) {
    // Anything but 140 bytes with the P-521 header is rejected before a coordinate byte is read,
    // so the copy below never reads past the blob.
    if (blob.length() != kEccP521PublicBlobLength || LoadLe32(blob.data()) != kEccP521PublicMagic ||
        LoadLe32(blob.data() + 4) != kEccP521KeyLength) {
        return nullptr;
    }
    // 133 bytes: the blob's X and Y, at offsets 8 and 74, become the uncompressed point that
    // OpenSSL decodes.
    uint8_t point[kEncodedPointLength];
    point[0] = 0x04;
    for (uint32_t i = 0; i < 2 * kEccP521KeyLength; ++i) {
        point[1 + i] = blob.data()[8 + i];
    }
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>(kCurve), 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point),
        OSSL_PARAM_construct_end(),
    };
    EvpPkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* key = nullptr;
    if (!ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params) != 1) {
        return nullptr;
    }
    return EvpPkeyPtr(key);
}

bool ExportCoordinate(const EVP_PKEY* key, const char* name, uint8_t* to) {
    BIGNUM* raw = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &raw) != 1) {
        return false;
    }
    const BignumPtr coordinate(raw);
    // Writes the coordinate most significant byte first, left-padded with zeros to 66 bytes; a
    // value longer than 66 bytes makes BN_bn2binpad return -1, and the export fails.
    return BN_bn2binpad(coordinate.get(), to, int(kEccP521KeyLength)) == int(kEccP521KeyLength);
}

}  // namespace

bool ExportP521PublicBlob(const EVP_PKEY* key, uint8_t (&blob)[kEccP521PublicBlobLength]) {
    // The header is written first, so on failure the blob is partly filled and returned with
    // false; it must not be used then.
    StoreLe32(blob, kEccP521PublicMagic);
    StoreLe32(blob + 4, kEccP521KeyLength);
    if (!ExportCoordinate(key, OSSL_PKEY_PARAM_EC_PUB_X, blob + 8) ||
        !ExportCoordinate(key, OSSL_PKEY_PARAM_EC_PUB_Y, blob + 8 + kEccP521KeyLength)) {
        ERR_clear_error();
        return false;
    }
    return true;
}

// The key generation context on P-521 stands for the CNG provider handle.
struct EccKeyPair::Backend {
    EvpPkeyCtxPtr generation;
    EvpPkeyPtr key;
};

// A failed allocation or a failed context leaves backend_ null, which every operation checks
// first.
EccKeyPair::EccKeyPair() : backend_(new (std::nothrow) Backend) {
    if (backend_) {
        backend_->generation = MakeKeyGeneration();
    }
    if (!backend_ || !backend_->generation) {
        ERR_clear_error();
        backend_.reset();
        std::printf("provider error");
    }
}

EccKeyPair::~EccKeyPair() = default;

int EccKeyPair::generate(int bits) {
    if (!backend_) {
        return 0;
    }
    // The old key goes before the attempt, so after a failure there is no own key and export and
    // derive answer 0 rather than use a stale pair.
    backend_->key.reset();
    EVP_PKEY* key = nullptr;
    // Only 521 is accepted, since the context is fixed to P-521.
    if (bits != kEccP521Bits || EVP_PKEY_generate(backend_->generation.get(), &key) != 1) {
        ERR_clear_error();
        return 0;
    }
    backend_->key.reset(key);
    return 1;
}

int EccKeyPair::exportPublicBlob(ByteBuffer& out) {
    if (!backend_ || !backend_->key) {
        return 0;
    }
    uint8_t blob[kEccP521PublicBlobLength];
    if (!ExportP521PublicBlob(backend_->key.get(), blob)) {
        return 0;
    }
    return out.assign(sizeof blob, blob) ? 1 : 0;
}

int EccKeyPair::deriveSessionKey(const ByteBuffer& peerBlob, ByteBuffer& out) {
    if (!backend_ || !backend_->key) {
        return 0;
    }
    const EvpPkeyPtr peer = ImportPublicBlob(peerBlob);
    // No context is made when the peer blob failed to import, and the check below turns that into
    // 0.
    EvpPkeyCtxPtr agreement(peer ? EVP_PKEY_CTX_new_from_pkey(nullptr, backend_->key.get(), nullptr)
                                 : nullptr);
    size_t secretLength = 0;
    // Setting the peer validates its public key in full.
    if (!agreement || EVP_PKEY_derive_init(agreement.get()) != 1 ||
        EVP_PKEY_derive_set_peer_ex(agreement.get(), peer.get(), 1) != 1 ||
        EVP_PKEY_derive(agreement.get(), nullptr, &secretLength) != 1 ||
        secretLength != kEccP521KeyLength) {
        ERR_clear_error();
        return 0;
    }
    // The length query above fixed the secret at 66 bytes, the x coordinate; both buffers are
    // wiped when they go, on success and failure alike.
    SecretBytes secret(uint32_t{kEccP521KeyLength});
    SecretBytes sessionKey(uint32_t{kEccSessionKeyLength});
    unsigned int digestLength = 0;
    if (!secret || !sessionKey ||
        EVP_PKEY_derive(agreement.get(), secret.data(), &secretLength) != 1 ||
        secretLength != kEccP521KeyLength ||
        EVP_Digest(secret.data(), secretLength, sessionKey.data(), &digestLength, EVP_sha1(),
                   nullptr) != 1 ||
        digestLength != kEccSessionKeyLength) {
        ERR_clear_error();
        return 0;
    }
    // Only the 20-byte digest leaves this function, and out stays untouched on every earlier
    // failure.
    return out.assign(kEccSessionKeyLength, sessionKey.data()) ? 1 : 0;
}

}  // namespace tv
