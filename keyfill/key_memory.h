#pragma once

// The key-data operations on one key's memory: reading a Data slot with a PIN, the wrong-PIN
// counter and its maximum, wiping a slot and the blank test. Each operation reads the memory
// anew; nothing is kept between them.

#include <cstdint>
#include <optional>

#include "keyfill/key_memory_settings.h"
#include "keyfill/key_word_source.h"

namespace tv {

// The maximum wrong-PIN count of a key that has none set or whose maximum cannot be read.
constexpr int32_t kDefaultMaxPinFailures = 7;

class KeyMemory {
  public:
    // Without settings no slot can be opened and the counter counts as unreadable; without an
    // access code the counter and the maximum count as unreadable.
    KeyMemory(KeyWordSource& words, uint32_t serial, const KeyMemorySettings* settings,
              std::optional<int32_t> accessCode)
        : words_(words), serial_(serial), settings_(settings), accessCode_(accessCode) {}

    // 1 with the slot's text in the first 192 bytes of `text` (256 bytes) and its length in
    // `length`; 0 on any failure. A wrong PIN is counted and wipes the slot at the limit; an
    // unreadable or malformed slot is not counted.
    int ReadSlot(int slot, const char* pin, uint8_t* text, uint32_t& length);
    // 0 on failure, 1 for a slot that was already all zero, 2 after wiping it.
    int WipeSlot(int slot);
    int32_t MaxPinFailures();
    // Adds one to the counter and stores the count found before in `previous` (untouched when
    // the counter cannot be read). 1 when the new count was written.
    int CountPinFailure(int32_t& previous);
    // Sets the counter to 0; non-zero on success.
    int ResetPinFailures();
    // 1 only when the credential area was read and is all zero.
    int IsBlank();

  private:
    struct CountResult {
        std::optional<int32_t> previous;  // nothing when the counter could not be read
        bool written = false;
    };
    CountResult countFailure();
    std::optional<PinKey> pinKey(const PinKeyParts& parts) const;
    bool readPinWords(uint16_t first, PinWords& stored);
    bool writeCounter(int32_t count);
    void failureStep(int slot);

    KeyWordSource& words_;
    uint32_t serial_;
    const KeyMemorySettings* settings_;
    std::optional<int32_t> accessCode_;
};

}  // namespace tv
