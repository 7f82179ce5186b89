/*
 * Builds and parses the appLogin request and answer with the wire writer and reader. Each side has
 * a build function and a parse function that mirror each other field for field.
 */
#include "core/remote/app_login_wire.h"

#include <algorithm>

#include "core/remote/wire.h"

namespace tv {

std::vector<uint8_t> BuildAppLoginRequest(std::span<const uint8_t> publicBlob,
                                          const Challenge& challenge) {
    WireWriter w;
    // The session field is always 0 here; ParseAppLoginRequest rejects any other value.
    w.u32(0);
    w.u16(kAppLoginCommand);
    // The blob length is cut to 16 bits; a P-521 blob is 140 bytes.
    w.u16(uint16_t(publicBlob.size()));
    w.bytes(publicBlob);
    w.bytes(challenge);
    return std::move(w.result());
}

bool IsP521PublicBlob(std::span<const uint8_t> blob) {
    WireReader r(blob);
    uint32_t magic = 0, keyLength = 0;
    // The size is tested first, so the reads of magic and key length always have the 8 bytes they
    // need.
    return blob.size() == kP521BlobSize && r.u32(magic) && r.u32(keyLength) &&
           magic == kP521PublicMagic && keyLength == kP521KeyLength;
}

std::optional<AppLoginAnswer> ParseAppLoginAnswer(std::span<const uint8_t> answer) {
    WireReader r(answer);
    AppLoginAnswer parsed;
    int16_t keySize = 0;
    if (!r.s16(parsed.connstatus) || !r.u32(parsed.sessionId) || !r.s16(keySize)) {
        return std::nullopt;
    }
    std::span<const uint8_t> key, echo;
    // A failure past the fixed fields still yields an answer, with keyFits false, so the caller
    // can still report connstatus and session id. A negative size such as -1 is refused rather
    // than cast to a huge count.
    if (keySize >= 0 && r.bytes(size_t(keySize), key) && r.bytes(kChallengeSize, echo) &&
        IsP521PublicBlob(key)) {
        parsed.keyFits = true;
        parsed.peerKey = key;
        std::copy(echo.begin(), echo.end(), parsed.echo.begin());
    }
    return parsed;
}

std::optional<AppLoginRequest> ParseAppLoginRequest(std::span<const uint8_t> request) {
    WireReader r(request);
    uint32_t sessionField = 0;
    uint16_t command = 0, keySize = 0;
    AppLoginRequest parsed;
    std::span<const uint8_t> challenge;
    if (!r.u32(sessionField) || !r.u16(command) || !r.u16(keySize) || sessionField != 0 ||
        command != kAppLoginCommand || !r.bytes(keySize, parsed.publicBlob) ||
        !r.bytes(kChallengeSize, challenge)) {
        return std::nullopt;
    }
    std::copy(challenge.begin(), challenge.end(), parsed.challenge.begin());
    return parsed;
}

std::vector<uint8_t> BuildAppLoginAnswer(int16_t connstatus, uint32_t sessionId,
                                         std::span<const uint8_t> publicBlob,
                                         const Challenge& echo) {
    WireWriter w;
    w.s16(connstatus);
    w.u32(sessionId);
    w.s16(int16_t(publicBlob.size()));
    w.bytes(publicBlob);
    w.bytes(echo);
    return std::move(w.result());
}

}  // namespace tv
