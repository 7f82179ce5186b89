#pragma once

// The key memory as the key's own outside software writes it: the maximum wrong-PIN count, the
// Data slots and the credential area, and the reading of the wrong-PIN counter. Written apart
// from keyfill's reader so that a fault in either shows against the other.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "machine/simulated_key.h"

namespace tv::tvmachine {

constexpr uint16_t kMaximumWordAt = 9;   // words 9-10
constexpr uint16_t kCounterWordAt = 11;  // words 11-12
constexpr uint16_t kCredentialAt = 114;  // words 114-385: all zero on a blank key
constexpr uint16_t kCredentialLength = 272;
constexpr uint16_t kDataSlotLength = 64;  // words
constexpr int kDataSlots = 8;
constexpr size_t kDataSlotTextLimit = 192;

constexpr uint16_t DataSlotAt(int slot) {
    return uint16_t(513 + kDataSlotLength * (slot - 1));
}

// One XTEA key of the wrong-PIN words: {word 0, serial number + serial addend, word 2,
// KeyAccessCode + code addend}.
struct PinKeyRecipe {
    uint32_t word0 = 0;
    uint32_t serialAddend = 0;
    uint32_t word2 = 0;
    uint32_t codeAddend = 0;
};

// The installation's values that the key's software shares with keyfill; wiped when it goes.
struct KeySoftwareValues {
    KeySoftwareValues() = default;
    ~KeySoftwareValues();
    KeySoftwareValues(const KeySoftwareValues&) = default;
    KeySoftwareValues& operator=(const KeySoftwareValues&) = default;

    PinKeyRecipe maximumKey;
    PinKeyRecipe counterKey;
    uint8_t slotKeyConstant = 0;
    uint8_t slotIvConstant = 0;
    int32_t accessCode = 0;
};

// Nothing when a setting is missing or a filler is above 255.
std::optional<KeySoftwareValues> LoadKeySoftwareValues();

// Words 9-10 holding `maximum` for the key with that serial number.
std::array<uint32_t, 2> MaximumWords(const KeySoftwareValues& values, uint32_t serial,
                                     int32_t maximum);

// Words 11-12 read: the time of the last change and the count.
struct CounterReading {
    uint32_t time = 0;
    int32_t count = 0;
};
CounterReading ReadCounter(const KeySoftwareValues& values, uint32_t serial,
                           const std::array<uint32_t, 2>& stored);

// The 64 words of Data slot n holding `text` (at most 192 bytes) under the PIN, its first 192
// plaintext bytes enciphered by `key`. Nothing when the text does not fit or the cipher fails.
std::optional<std::array<uint32_t, kDataSlotLength>> DataSlotWords(const KeySoftwareValues& values,
                                                                   const standin::SimulatedKey& key,
                                                                   int slot, std::string_view pin,
                                                                   std::string_view text);

}  // namespace tv::tvmachine
