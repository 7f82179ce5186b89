#pragma once

// appLogin: the one unsealed request of the remote token session and its answer.
//   request: u32 0, u16 14, u16 L, L bytes own public blob, 8 bytes challenge
//   answer:  s16 connstatus, u32 session id, s16 M, M bytes peer's public blob,
//            8 bytes challenge enciphered with XTEA under AppLoginKey

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tv {

constexpr uint16_t kAppLoginCommand = 14;
constexpr size_t kChallengeSize = 8;

// ECCPUBLICBLOB of a P-521 key: magic "ECK5", key length 66, X and Y.
constexpr size_t kP521BlobSize = 140;
constexpr uint32_t kP521PublicMagic = 0x354B4345;
constexpr uint32_t kP521KeyLength = 66;

using Challenge = std::array<uint8_t, kChallengeSize>;

std::vector<uint8_t> BuildAppLoginRequest(std::span<const uint8_t> publicBlob,
                                          const Challenge& challenge);

struct AppLoginAnswer {
    int16_t connstatus = 0;
    uint32_t sessionId = 0;
    // The peer's key and the echo lie within the bytes received and the key is a P-521 blob;
    // peerKey and echo are valid only then.
    bool keyFits = false;
    std::span<const uint8_t> peerKey;
    Challenge echo{};
};

// Nothing when the answer is too short for its fixed fields (8 bytes).
std::optional<AppLoginAnswer> ParseAppLoginAnswer(std::span<const uint8_t> answer);

bool IsP521PublicBlob(std::span<const uint8_t> blob);

// The client-side peer's half.
struct AppLoginRequest {
    std::span<const uint8_t> publicBlob;
    Challenge challenge{};
};
std::optional<AppLoginRequest> ParseAppLoginRequest(std::span<const uint8_t> request);
std::vector<uint8_t> BuildAppLoginAnswer(int16_t connstatus, uint32_t sessionId,
                                         std::span<const uint8_t> publicBlob,
                                         const Challenge& echo);

}  // namespace tv
