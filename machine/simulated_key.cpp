/*
 * Stores a simulated key as one text line, reads and writes ranges of its memory words, and runs
 * its block cipher. AppendWordLe writes each word as eight hex digits in little-endian byte order.
 * ParseWords reads them back, and both ParseKey and ParseMemoryImage use it. Enciphering runs
 * eight rounds in which each half of the block is added to a keyed mix of the other half.
 * Deciphering subtracts the same mixes in reverse order.
 */
#include "machine/simulated_key.h"

#include <cctype>

#include "base/ascii_text.h"

namespace tv::standin {
namespace {

constexpr char kDigits[] = "0123456789abcdef";
constexpr int kMixRounds = 8;

void AppendWordLe(std::string& out, uint32_t word) {
    for (int i = 0; i < 4; ++i) {
        // Bytes go out low byte first, each as high nibble then low nibble: 0x12345678 becomes
        // "78563412".
        uint8_t byte = uint8_t(word >> (8 * i));
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 15]);
    }
}

// Reads whole little-endian words from hex digits, skipping whitespace.
std::optional<std::vector<uint32_t>> ParseWords(std::string_view text, size_t maxWords) {
    std::vector<uint32_t> words;
    uint32_t word = 0;
    int nibbles = 0;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            continue;
        }
        int value = HexDigitValue(c);
        if (value < 0) {
            return std::nullopt;
        }
        int byteIndex = nibbles / 2;
        // Even nibbles are the high half of their byte. For "78563412", '7' goes to shift 4 and
        // '8' to shift 0, so byte 0 is 0x78, and the full word comes back as 0x12345678.
        int shift = 8 * byteIndex + (nibbles % 2 == 0 ? 4 : 0);
        word |= uint32_t(value) << shift;
        if (++nibbles == 8) {
            // A text with more than maxWords whole words is rejected outright, not truncated.
            if (words.size() == maxWords) {
                return std::nullopt;
            }
            words.push_back(word);
            word = 0;
            nibbles = 0;
        }
    }
    // A trailing partial word, such as three leftover digits, rejects the whole text.
    if (nibbles != 0) {
        return std::nullopt;
    }
    return words;
}

bool InRange(uint16_t first, uint16_t count) {
    // The sum is done in 32 bits so it cannot wrap. First 1000 with count 25 ends at 1025 and
    // passes; count 26 fails.
    return uint32_t(first) + count <= kKeyMemoryWords;
}

uint32_t Mix(uint32_t word, uint32_t key) {
    return ((word << 5) ^ (word >> 3)) + (word ^ key);
}

}  // namespace

std::string FormatKey(const SimulatedKey& key) {
    std::string line = std::to_string(key.serial) + " ";
    for (uint32_t word : key.cipherKey) {
        AppendWordLe(line, word);
    }
    line.push_back(' ');
    for (uint32_t word : key.memory) {
        AppendWordLe(line, word);
    }
    return line;
}

std::optional<SimulatedKey> ParseKey(std::string_view line) {
    size_t first = line.find(' ');
    size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos || first == 0) {
        return std::nullopt;
    }
    SimulatedKey key;
    uint64_t serial = 0;
    for (char c : line.substr(0, first)) {
        // Each step checks the running value against 2^32-1, so the 64-bit accumulator can never
        // overflow. An empty serial was already rejected by first == 0.
        if (c < '0' || c > '9' || (serial = serial * 10 + uint64_t(c - '0')) > 0xFFFFFFFFu) {
            return std::nullopt;
        }
    }
    key.serial = uint32_t(serial);
    auto cipher = ParseWords(line.substr(first + 1, second - first - 1), 4);
    // Spaces inside the memory field are allowed, because ParseWords skips whitespace.
    auto memory = ParseWords(line.substr(second + 1), kKeyMemoryWords);
    // Unlike ParseMemoryImage, both fields must be complete: exactly 4 cipher words (32 digits)
    // and exactly 1025 memory words.
    if (!cipher || cipher->size() != 4 || !memory || memory->size() != kKeyMemoryWords) {
        return std::nullopt;
    }
    for (int i = 0; i < 4; ++i) {
        key.cipherKey[i] = (*cipher)[i];
    }
    key.memory = std::move(*memory);
    return key;
}

std::optional<std::vector<uint32_t>> ParseMemoryImage(std::string_view text) {
    auto words = ParseWords(text, kKeyMemoryWords);
    if (words) {
        // A shorter image is padded with zero words up to the full memory size.
        words->resize(kKeyMemoryWords, 0);
    }
    return words;
}

int16_t ReadKeyWords(const SimulatedKey& key, uint32_t* words, uint16_t first, uint16_t count) {
    // On success, returns the number of words copied. A count of 0 copies nothing and returns 0.
    // The caller's buffer must hold count words.
    if (!InRange(first, count) || count > 0x7FFF) {
        return kKeyBadRange;
    }
    for (uint16_t i = 0; i < count; ++i) {
        words[i] = key.memory[first + i];
    }
    return int16_t(count);
}

int16_t WriteKeyWords(SimulatedKey& key, const uint32_t* words, uint16_t first, uint16_t count) {
    if (!InRange(first, count) || count > 0x7FFF) {
        return kKeyBadRange;
    }
    for (uint16_t i = 0; i < count; ++i) {
        key.memory[first + i] = words[i];
    }
    return int16_t(count);
}

void EncipherOnKey(const SimulatedKey& key, uint32_t block[2]) {
    for (int round = 0; round < kMixRounds; ++round) {
        // Round r uses key words r&3 and (r+1)&3; round 5, for example, uses words 1 and 2.
        block[0] += Mix(block[1], key.cipherKey[round & 3]);
        block[1] += Mix(block[0], key.cipherKey[(round + 1) & 3]);
    }
}

void DecipherOnKey(const SimulatedKey& key, uint32_t block[2]) {
    for (int round = kMixRounds - 1; round >= 0; --round) {
        // Inside each round the steps run in the opposite order. Each half that is fed to Mix
        // therefore holds the same value it had when that addition was made, so the subtraction
        // undoes it exactly.
        block[1] -= Mix(block[0], key.cipherKey[(round + 1) & 3]);
        block[0] -= Mix(block[1], key.cipherKey[round & 3]);
    }
}

}  // namespace tv::standin
