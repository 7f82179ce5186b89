/*
 * Tests the P-521 key pair against fixed wire vectors and against OpenSSL used directly. The
 * public blob is 140 bytes: an 8-byte little-endian header (a magic value, then the coordinate
 * length 66), followed by X and Y, each 66 bytes big-endian. Session keys are 20 bytes long. Every
 * refused input must answer 0 and leave the output buffer as it was.
 */
#include "core/crypto/ecc_key_pair.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>
#include <openssl/params.h>
#include <openssl/sha.h>

#include <vector>

#include "core/crypto/little_endian.h"
#include "core/crypto/openssl_handles.h"
#include "core/crypto/openssl_public_blob.h"
#include "tests/core/buffer_bytes.h"
#include "tests/interop/wire_vectors.h"

namespace tv {
namespace {

// Uses EXPECT because a gtest helper that returns a value cannot use ASSERT; a failure is recorded
// and the test goes on with whatever bytes it got.
std::vector<uint8_t> GeneratedBlob(EccKeyPair& pair) {
    ByteBuffer blob;
    EXPECT_EQ(pair.generate(kEccP521Bits), 1);
    EXPECT_EQ(pair.exportPublicBlob(blob), 1);
    return BufferBytes(blob);
}

TEST(EccKeyPair, ExportsTheP521PublicBlob) {
    EccKeyPair pair;
    const std::vector<uint8_t> blob = GeneratedBlob(pair);
    // 140 = 8-byte header + 2 × 66 coordinate bytes.
    ASSERT_EQ(blob.size(), 140u);
    EXPECT_EQ(LoadLe32(blob.data()), 0x354B4345u);
    // 66 is the byte length of one P-521 coordinate: 521 bits round up to 66 bytes.
    EXPECT_EQ(LoadLe32(blob.data() + 4), 66u);
    // Coordinates are below 2^521: the top 7 bits of each first byte are clear.
    EXPECT_EQ(blob[8] & 0xFE, 0);
    // Byte 74 is the first byte of Y, right after X's 66 bytes at offsets 8 to 73.
    EXPECT_EQ(blob[74] & 0xFE, 0);
}

using GroupPtr = std::unique_ptr<EC_GROUP, OpenSslFree<EC_GROUP_free>>;
using PointPtr = std::unique_ptr<EC_POINT, OpenSslFree<EC_POINT_free>>;
using BuilderPtr = std::unique_ptr<OSSL_PARAM_BLD, OpenSslFree<OSSL_PARAM_BLD_free>>;
using ParamsPtr = std::unique_ptr<OSSL_PARAM, OpenSslFree<OSSL_PARAM_free>>;

// value times G on P-521, uncompressed (0x04, X, Y); empty when OpenSSL fails.
std::vector<uint8_t> PublicPoint(const BIGNUM* value) {
    const GroupPtr group(EC_GROUP_new_by_curve_name(NID_secp521r1));
    const PointPtr point(group ? EC_POINT_new(group.get()) : nullptr);
    // With a null point and scalar, EC_POINT_mul computes value × G alone.
    if (!point || EC_POINT_mul(group.get(), point.get(), value, nullptr, nullptr, nullptr) != 1) {
        return {};
    }
    // The uncompressed encoding is 1 + 66 + 66 = 133 bytes; any other returned length counts as
    // failure.
    std::vector<uint8_t> encoded(133);
    const size_t length =
        EC_POINT_point2oct(group.get(), point.get(), POINT_CONVERSION_UNCOMPRESSED, encoded.data(),
                           encoded.size(), nullptr);
    return length == encoded.size() ? encoded : std::vector<uint8_t>{};
}

// The key pair of a private value, made with OpenSSL's own calls.
EvpPkeyPtr FixedKey(unsigned long value) {
    const BignumPtr privateValue(BN_new());
    if (!privateValue || BN_set_word(privateValue.get(), value) != 1) {
        return nullptr;
    }
    const std::vector<uint8_t> point = PublicPoint(privateValue.get());
    const BuilderPtr builder(OSSL_PARAM_BLD_new());
    // Passed with length 0, so OpenSSL measures the string itself.
    char group[] = "P-521";
    // The import gets the group name, the private scalar and the public point computed above, so
    // the key it makes is a complete pair.
    if (point.empty() || !builder ||
        OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, group, 0) != 1 ||
        OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, privateValue.get()) != 1 ||
        OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(),
                                         point.size()) != 1) {
        return nullptr;
    }
    const ParamsPtr params(OSSL_PARAM_BLD_to_param(builder.get()));
    const EvpPkeyCtxPtr importer(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !importer || EVP_PKEY_fromdata_init(importer.get()) != 1 ||
        EVP_PKEY_fromdata(importer.get(), &key, EVP_PKEY_KEYPAIR, params.get()) != 1) {
        return nullptr;
    }
    // Ownership of key passes to the returned handle.
    return EvpPkeyPtr(key);
}

// appLogin's own blob for the fixed key of the wire vectors (the generator, private value 1)
// and the peer's (its double) are the independent writer's bytes.
TEST(EccKeyPair, ExportsTheBlobsOfTheWireVectors) {
    struct Case {
        unsigned long privateValue;
        const char* blob;
    };
    // Private value 1 makes G itself the public point and value 2 makes 2G; both blobs must match
    // the stored vectors byte for byte.
    const Case cases[] = {{1, vectors::kOwnPublicBlob}, {2, vectors::kPeerPublicBlob}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.privateValue);
        const EvpPkeyPtr key = FixedKey(c.privateValue);
        ASSERT_TRUE(key);
        uint8_t blob[kEccP521PublicBlobLength];
        // ExportP521PublicBlob is called directly on an OpenSSL key, bypassing EccKeyPair's own
        // generation.
        ASSERT_TRUE(ExportP521PublicBlob(key.get(), blob));
        EXPECT_EQ(std::vector<uint8_t>(std::begin(blob), std::end(blob)), vectors::Bytes(c.blob));
    }
}

TEST(EccKeyPair, TwoPairsAgreeOnTheSessionKey) {
    EccKeyPair a;
    EccKeyPair b;
    const FilledBuffer blobA(GeneratedBlob(a));
    const FilledBuffer blobB(GeneratedBlob(b));
    ByteBuffer keyA;
    ByteBuffer keyB;
    // Each side combines its own private key with the other's public blob, and the two derived
    // keys must be equal.
    ASSERT_EQ(a.deriveSessionKey(blobB, keyA), 1);
    ASSERT_EQ(b.deriveSessionKey(blobA, keyB), 1);
    // 20 bytes, the SHA-1 digest length.
    EXPECT_EQ(keyA.length(), 20u);
    EXPECT_EQ(BufferBytes(keyA), BufferBytes(keyB));

    // A new own key gives a new agreement.
    EXPECT_NE(GeneratedBlob(a), BufferBytes(blobA));
    ByteBuffer keyA2;
    ASSERT_EQ(a.deriveSessionKey(blobB, keyA2), 1);
    EXPECT_NE(BufferBytes(keyA2), BufferBytes(keyA));
}

struct BadBlob {
    const char* name;
    std::vector<uint8_t> bytes;
};

TEST(EccKeyPair, RefusesBlobsThatAreNoP521PublicKey) {
    EccKeyPair own;
    EccKeyPair peer;
    GeneratedBlob(own);
    const std::vector<uint8_t> good = GeneratedBlob(peer);

    // Copies the good blob with one byte replaced.
    auto changed = [&good](size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[at] = value;
        return b;
    };
    std::vector<uint8_t> offCurve = good;
    // Flipping the lowest bit of Y's last byte keeps the value in range but moves the point off
    // the curve.
    offCurve[139] ^= 0x01;
    std::vector<uint8_t> xTooBig = good;
    // An X of all 0xFF bytes is 2^528 − 1, above the field prime, so it is no valid coordinate.
    std::fill(xTooBig.begin() + 8, xTooBig.begin() + 74, 0xFF);
    std::vector<uint8_t> p384Magic = good;
    // Puts another magic value, labeled P-384 in the case list, in place of the expected one.
    StoreLe32(p384Magic.data(), 0x334B4345);
    // Covers curve data, header fields, lengths either way (139, 141, 8 and 0 bytes) and an
    // all-zero blob of the right length.
    const BadBlob bad[] = {
        {"point off the curve", offCurve},
        {"x beyond the field", xTooBig},
        {"P-384 magic", p384Magic},
        {"public magic byte", changed(0, 0x46)},
        {"key length 48", changed(4, 48)},
        {"short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"long",
         [&good] {
             auto b = good;
             b.push_back(0);
             return b;
         }()},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"empty", {}},
        {"all zero", std::vector<uint8_t>(140, 0)},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        ByteBuffer out;
        const uint8_t before[] = {9, 9};
        out.assign(sizeof before, before);
        // Each refusal answers 0 and must not touch out, so the two 9s remain.
        EXPECT_EQ(own.deriveSessionKey(FilledBuffer(b.bytes), out), 0);
        EXPECT_EQ(BufferBytes(out), std::vector<uint8_t>(before, before + 2));
    }
    ByteBuffer out;
    // Shows the refusals left own's key usable.
    EXPECT_EQ(own.deriveSessionKey(FilledBuffer(good), out), 1) << "the good blob still works";
}

TEST(EccKeyPair, AnswersZeroWithoutAnOwnKey) {
    EccKeyPair peer;
    const FilledBuffer peerBlob(GeneratedBlob(peer));
    const uint8_t before[] = {4, 5, 6};

    EccKeyPair fresh;
    ByteBuffer out;
    out.assign(sizeof before, before);
    // A pair that never generated has no key: export and derive both answer 0 and leave out as it
    // was.
    EXPECT_EQ(fresh.exportPublicBlob(out), 0);
    EXPECT_EQ(fresh.deriveSessionKey(peerBlob, out), 0);
    EXPECT_EQ(BufferBytes(out), std::vector<uint8_t>(before, before + 3));

    // A size the curve does not have destroys the old key and makes none.
    EccKeyPair sized;
    GeneratedBlob(sized);
    // After the refused size, export and derive behave as they do for a fresh pair.
    EXPECT_EQ(sized.generate(384), 0);
    EXPECT_EQ(sized.exportPublicBlob(out), 0);
    EXPECT_EQ(sized.deriveSessionKey(peerBlob, out), 0);
    EXPECT_EQ(BufferBytes(out), std::vector<uint8_t>(before, before + 3));
}

// An independent peer made with OpenSSL's EVP calls directly, its blob built by hand.
class RawPeer {
  public:
    // EVP_EC_gen makes a new random P-521 key for each peer, and the destructor frees it.
    RawPeer() : key_(EVP_EC_gen("P-521")) {}
    ~RawPeer() { EVP_PKEY_free(key_); }

    // Lays out the blob by hand: the magic and 66 as little-endian words, then X at offset 8 and Y
    // at offset 74.
    std::vector<uint8_t> blob() const {
        std::vector<uint8_t> b(140);
        StoreLe32(b.data(), 0x354B4345);
        StoreLe32(b.data() + 4, 66);
        coordinate(OSSL_PKEY_PARAM_EC_PUB_X, b.data() + 8);
        coordinate(OSSL_PKEY_PARAM_EC_PUB_Y, b.data() + 74);
        return b;
    }

    // SHA-1 of the shared x coordinate with the owner of blob.
    std::vector<uint8_t> sessionKey(const std::vector<uint8_t>& blob) const {
        // Rebuilds the uncompressed point 0x04 ‖ X ‖ Y from blob bytes 8 to 139, 133 bytes in all.
        std::vector<uint8_t> point(133);
        point[0] = 0x04;
        std::copy(blob.begin() + 8, blob.end(), point.begin() + 1);
        char group[] = "P-521";
        OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
            OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()),
            OSSL_PARAM_construct_end(),
        };
        EVP_PKEY_CTX* importer = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
        EVP_PKEY* other = nullptr;
        EXPECT_EQ(EVP_PKEY_fromdata_init(importer), 1);
        EXPECT_EQ(EVP_PKEY_fromdata(importer, &other, EVP_PKEY_PUBLIC_KEY, params), 1);
        EVP_PKEY_CTX* agreement = EVP_PKEY_CTX_new_from_pkey(nullptr, key_, nullptr);
        EXPECT_EQ(EVP_PKEY_derive_init(agreement), 1);
        EXPECT_EQ(EVP_PKEY_derive_set_peer(agreement, other), 1);
        size_t length = 0;
        // The first derive call, with a null buffer, only reports the secret length; the second
        // fills it.
        EXPECT_EQ(EVP_PKEY_derive(agreement, nullptr, &length), 1);
        std::vector<uint8_t> secret(length);
        EXPECT_EQ(EVP_PKEY_derive(agreement, secret.data(), &length), 1);
        // The ECDH secret is the shared X coordinate, 66 bytes on P-521.
        EXPECT_EQ(length, 66u);
        std::vector<uint8_t> digest(SHA_DIGEST_LENGTH);
        EXPECT_EQ(EVP_Digest(secret.data(), length, digest.data(), nullptr, EVP_sha1(), nullptr),
                  1);
        EVP_PKEY_CTX_free(agreement);
        EVP_PKEY_free(other);
        EVP_PKEY_CTX_free(importer);
        return digest;
    }

  private:
    // Writes one public coordinate left-padded with zeros to 66 big-endian bytes, the fixed width
    // of its slot in the blob.
    void coordinate(const char* name, uint8_t* to) const {
        BIGNUM* n = nullptr;
        ASSERT_EQ(EVP_PKEY_get_bn_param(key_, name, &n), 1);
        EXPECT_EQ(BN_bn2binpad(n, to, 66), 66);
        BN_free(n);
    }

    EVP_PKEY* key_;
};

TEST(EccKeyPair, AgreesWithAnIndependentOpenSslPeer) {
    // Four rounds, each with fresh keys on both sides; the own blob goes to the raw peer, so both
    // sides derive from the same two keys.
    for (int round = 0; round < 4; ++round) {
        RawPeer raw;
        EccKeyPair pair;
        const std::vector<uint8_t> ownBlob = GeneratedBlob(pair);
        ByteBuffer key;
        ASSERT_EQ(pair.deriveSessionKey(FilledBuffer(raw.blob()), key), 1);
        EXPECT_EQ(BufferBytes(key), raw.sessionKey(ownBlob));
    }
}

}  // namespace
}  // namespace tv
