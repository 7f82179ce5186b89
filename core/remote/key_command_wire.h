#pragma once

// Payloads of the six sealed key commands (each begins with its u16 code) and the plaintext of
// their replies.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tv {

enum KeyCommandCode : uint16_t {
    kKeyInfoCommand = 1,
    kWriteWordsCommand = 5,
    kReadWordsCommand = 6,
    kDecipherCommand = 10,
    kCountKeysCommand = 12,
    kReleaseCommand = 15,
};

std::vector<uint8_t> KeyInfoPayload(uint16_t index);
std::vector<uint8_t> WriteWordsPayload(uint32_t serial, uint16_t first,
                                       std::span<const uint32_t> words);
std::vector<uint8_t> ReadWordsPayload(uint32_t serial, uint16_t first, uint16_t n);
std::vector<uint8_t> DecipherPayload(uint32_t serial, std::span<const uint32_t> words);
std::vector<uint8_t> CountKeysPayload(uint16_t selector);
std::vector<uint8_t> ReleasePayload(int64_t unixSeconds);

// The s16 (or u16) at the start of a reply plaintext; nothing when it is shorter.
std::optional<int16_t> ReplyResult(std::span<const uint8_t> plaintext);

// The n words after the result, when all 2 + 4n bytes are there.
std::optional<std::vector<uint32_t>> ReplyWords(std::span<const uint8_t> plaintext, size_t n);

// The peer's half: a command payload taken apart. Fields not carried by the command stay 0.
struct KeyCommand {
    uint16_t code = 0;
    uint16_t index = 0;     // key info
    uint16_t selector = 0;  // count keys
    uint32_t serial = 0;    // write, read, decipher
    uint16_t first = 0;     // write, read
    uint16_t n = 0;         // write, read, decipher
    std::vector<uint32_t> words;
    int64_t unixSeconds = 0;  // release
};
std::optional<KeyCommand> ParseKeyCommand(std::span<const uint8_t> payload);

// Replies as the peer builds them.
std::vector<uint8_t> ResultReply(int16_t result);
std::vector<uint8_t> ResultWordsReply(int16_t result, std::span<const uint32_t> words);

}  // namespace tv
