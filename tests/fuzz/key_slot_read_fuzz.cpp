// ReadSlot over arbitrary key memory: slot words and wrong-PIN words come from the input, or
// the input is a plaintext sealed into the slot under the right PIN so that the checks behind a
// successful decryption are reached too. The fake key's own cipher leaves blocks as they are.
//
// Input: byte 0 mode (bit 0: seal the rest as plaintext; bit 1: the right PIN; bit 2: reads of
// the counter fail; bit 3: writes fail), bytes 1-16 the counter and maximum words, then the
// slot's 256 bytes or the plaintext.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "core/crypto/little_endian.h"
#include "keyfill/key_memory.h"

namespace {

using namespace tv;

constexpr int kSlot = 4;
constexpr char kPin[] = "1357";
constexpr char kWrongPin[] = "1358";
constexpr uint32_t kSerial = 0x01020304;

KeyMemorySettings Settings() {
    KeyMemorySettings settings;
    settings.pinMax = {1, 2, 3, 4};
    settings.pinCounter = {5, 6, 7, 8};
    settings.slotKeyConstant = 9;
    settings.slotIvConstant = 10;
    std::memcpy(settings.emptySlotPin.data(), "00000000", kEmptySlotPinLength);
    return settings;
}

class FakeKeyWords final : public KeyWordSource {
  public:
    std::array<uint32_t, kKeyMemoryEnd> memory{};
    bool counterFails = false;
    bool writesFail = false;

    bool read(uint16_t first, uint32_t* words, uint16_t count) override {
        if (uint32_t(first) + count > memory.size() || (counterFails && first == kPinCounterWord)) {
            return false;
        }
        std::copy_n(memory.begin() + first, count, words);
        return true;
    }
    bool write(uint16_t first, const uint32_t* words, uint16_t count) override {
        if (writesFail || uint32_t(first) + count > memory.size()) {
            return false;
        }
        std::copy_n(words, count, memory.begin() + first);
        return true;
    }
    void decipher(std::array<uint32_t, kKeyCipheredWords>&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every wrong PIN prints the cipher's trace; the fuzzer's own report goes to stderr.
    [[maybe_unused]] static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    constexpr size_t kHead = 17;
    if (size < kHead) {
        return 0;
    }
    const uint8_t mode = data[0];
    const KeyMemorySettings settings = Settings();
    FakeKeyWords words;
    words.counterFails = (mode & 4) != 0;
    words.writesFail = (mode & 8) != 0;
    for (size_t i = 0; i < 4; ++i) {
        words.memory[kPinMaxWord + i] = LoadLe32(data + 1 + 4 * i);
    }
    const std::span<const uint8_t> rest(data + kHead, size - kHead);
    if ((mode & 1) != 0) {
        auto sealed = SealSlot(kSlot, kPin, kSerial, settings,
                               rest.subspan(0, std::min(rest.size(), kMaxSlotPlaintext)));
        if (sealed) {
            std::copy(sealed->begin(), sealed->end(), words.memory.begin() + SlotWord(kSlot));
        }
    } else {
        SlotBytes slot{};
        std::copy_n(rest.begin(), std::min(rest.size(), slot.size()), slot.begin());
        SlotWords slotWords;
        SlotBytesToWords(slot, slotWords);
        std::copy(slotWords.begin(), slotWords.end(), words.memory.begin() + SlotWord(kSlot));
    }

    KeyMemory memory(words, kSerial, &settings, 4711);
    uint8_t text[256];
    std::memset(text, 0xA5, sizeof text);
    uint32_t length = 0xFFFFFFFF;
    const int result = memory.ReadSlot(kSlot, (mode & 2) != 0 ? kPin : kWrongPin, text, length);
    if (result == 1 && length > 192) {
        std::abort();
    }
    if (result == 0 && length != 0xFFFFFFFF) {
        std::abort();
    }
    for (size_t i = 192; i < sizeof text; ++i) {
        if (text[i] != 0xA5) {
            std::abort();
        }
    }
    // Only the slot read and the wrong-PIN words may change.
    for (size_t w = 0; w < words.memory.size(); ++w) {
        const bool own = (w >= kPinCounterWord && w < kPinCounterWord + 2) ||
                         (w >= SlotWord(kSlot) && w < SlotWord(kSlot) + kSlotWords) ||
                         (w >= kPinMaxWord && w < kPinMaxWord + 2);
        if (!own && words.memory[w] != 0) {
            std::abort();
        }
    }
    return 0;
}
