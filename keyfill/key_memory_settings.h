#pragma once

// The constants that keyfill shares with the software that writes the key's memory: the parts
// of the two XTEA keys of the wrong-PIN words, the slot key and IV fillers and the PIN that
// opens an empty slot. They are installation settings; the object wipes them when it goes.

#include <array>
#include <cstdint>
#include <optional>

namespace tv {

// One XTEA key of the wrong-PIN words: word 0 `constant0`, word 1 the key's serial number plus
// `serialAddend`, word 2 `constant2`, word 3 KeyAccessCode plus `codeAddend`.
struct PinKeyParts {
    uint32_t constant0 = 0;
    uint32_t serialAddend = 0;
    uint32_t constant2 = 0;
    uint32_t codeAddend = 0;
};

constexpr size_t kEmptySlotPinLength = 8;

class KeyMemorySettings {
  public:
    KeyMemorySettings() = default;
    ~KeyMemorySettings();
    KeyMemorySettings(const KeyMemorySettings& other) = default;
    KeyMemorySettings& operator=(const KeyMemorySettings& other) = default;

    PinKeyParts pinMax;      // words 9-10, the maximum wrong-PIN count
    PinKeyParts pinCounter;  // words 11-12, the wrong-PIN counter
    uint8_t slotKeyConstant = 0;
    uint8_t slotIvConstant = 0;
    // Eight ASCII digits and a terminating NUL.
    std::array<char, kEmptySlotPinLength + 1> emptySlotPin = {};
};

// Nothing when a setting is missing or malformed (the fillers are 0..255, EmptySlotPin eight
// digits).
std::optional<KeyMemorySettings> LoadKeyMemorySettings();

}  // namespace tv
