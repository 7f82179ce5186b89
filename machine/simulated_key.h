#pragma once

// One simulated USB key (vendor 0x0E50, product 0x0002): serial number, memory words and the
// key's own block cipher. Shared by the simulated machine's key library and the Windows
// stand-in DLL, so both behave alike. Portable: no system header.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::standin {

// Words 0..1024: the last Data slot ends at word 1024.
constexpr uint32_t kKeyMemoryWords = 1025;

// Statuses of the key library; negative is an error.
constexpr int16_t kKeyNoSuchKey = -1;
constexpr int16_t kKeyBadCode = -2;
constexpr int16_t kKeyBadRange = -3;
constexpr int16_t kKeyStoreError = -4;

struct SimulatedKey {
    uint32_t serial = 0;
    uint32_t cipherKey[4] = {};
    std::vector<uint32_t> memory = std::vector<uint32_t>(kKeyMemoryWords, 0);
};

// One line: "<serial> <cipher key, 32 hex digits> <memory, 8 hex digits per word in wire
// order>", without the line end.
std::string FormatKey(const SimulatedKey& key);
std::optional<SimulatedKey> ParseKey(std::string_view line);

// A memory image as tvmachine takes it: hex digits, 4 bytes per word, little-endian words,
// whitespace ignored, at most kKeyMemoryWords words; the rest of memory stays zero.
std::optional<std::vector<uint32_t>> ParseMemoryImage(std::string_view text);

int16_t ReadKeyWords(const SimulatedKey& key, uint32_t* words, uint16_t first, uint16_t count);
int16_t WriteKeyWords(SimulatedKey& key, const uint32_t* words, uint16_t first, uint16_t count);

// The key's own cipher on one block, a keyed mix invertible only with the same key. It stands
// in for the hardware's cipher; it protects nothing.
void EncipherOnKey(const SimulatedKey& key, uint32_t block[2]);
void DecipherOnKey(const SimulatedKey& key, uint32_t block[2]);

}  // namespace tv::standin
