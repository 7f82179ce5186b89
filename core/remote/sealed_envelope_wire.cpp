/*
 * Builds and parses the sealed-session envelopes with WireWriter and WireReader: a request of
 * session id, IV, cipher length and cipher text, and a reply of status, cipher length and cipher
 * text. Parsed spans point into the caller's bytes, so that buffer must outlive the result.
 */
#include "core/remote/sealed_envelope_wire.h"

#include "core/remote/wire.h"

namespace tv {

std::vector<uint8_t> BuildSealedRequest(uint32_t sessionId, std::span<const uint8_t> iv,
                                        std::span<const uint8_t> cipherText) {
    WireWriter w;
    w.u32(sessionId);
    w.bytes(iv);
    w.u32(uint32_t(cipherText.size()));
    w.bytes(cipherText);
    return std::move(w.result());
}

std::optional<SealedRequest> ParseSealedRequest(std::span<const uint8_t> request) {
    WireReader r(request);
    SealedRequest parsed;
    uint32_t cipherSize = 0;
    // A 32-byte cipher text makes a 56-byte request (4 + 16 + 4 + 32), while a cipher length of 20
    // is refused before any cipher bytes are taken because it is not whole blocks.
    if (!r.u32(parsed.sessionId) || !r.bytes(kSealIvSize, parsed.iv) || !r.u32(cipherSize) ||
        cipherSize % kAesBlockSize != 0 || !r.bytes(cipherSize, parsed.cipherText)) {
        return std::nullopt;
    }
    return parsed;
}

std::optional<SealedReply> ParseSealedReply(std::span<const uint8_t> reply) {
    WireReader r(reply);
    SealedReply parsed;
    if (!r.s16(parsed.status)) {
        return std::nullopt;
    }
    if (parsed.status != 0) {
        return parsed;
    }
    uint32_t cipherSize = 0;
    if (!r.u32(cipherSize) || !r.bytes(cipherSize, parsed.cipherText)) {
        return std::nullopt;
    }
    return parsed;
}

std::vector<uint8_t> BuildSealedReply(int16_t status, std::span<const uint8_t> cipherText) {
    WireWriter w;
    w.s16(status);
    w.u32(uint32_t(cipherText.size()));
    w.bytes(cipherText);
    return std::move(w.result());
}

}  // namespace tv
