#pragma once

// Every request after appLogin is sealed:
//   request: u32 session id, 16 bytes IV, u32 C, C bytes AES-256-CBC cipher text
//   reply:   s16 status (0 = success), u32 C', C' bytes cipher text under the same key and IV

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tv {

constexpr size_t kSealIvSize = 16;
constexpr size_t kSealedRequestHeader = 24;
constexpr size_t kAesBlockSize = 16;
// The total length travels as a 16-bit count that callers take as signed.
constexpr size_t kMaxSealedRequest = 32767;

std::vector<uint8_t> BuildSealedRequest(uint32_t sessionId, std::span<const uint8_t> iv,
                                        std::span<const uint8_t> cipherText);

struct SealedRequest {
    uint32_t sessionId = 0;
    std::span<const uint8_t> iv;
    std::span<const uint8_t> cipherText;
};
// The peer's half. Nothing unless the cipher text lies within the bytes and is whole blocks.
std::optional<SealedRequest> ParseSealedRequest(std::span<const uint8_t> request);

struct SealedReply {
    int16_t status = 0;
    std::span<const uint8_t> cipherText;  // empty unless status is 0
};
// Nothing when the status is missing, or when a status of 0 comes without its whole cipher text.
std::optional<SealedReply> ParseSealedReply(std::span<const uint8_t> reply);

std::vector<uint8_t> BuildSealedReply(int16_t status, std::span<const uint8_t> cipherText);

}  // namespace tv
