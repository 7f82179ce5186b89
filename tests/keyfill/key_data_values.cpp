/*
 * Supplies the known key-memory inputs from key_memory_vectors.h in two forms: as a
 * KeyMemorySettings, and as the name/text settings that the fixture installs. It also does the key
 * software's part of writing a slot. ProvisionedKey gives a key with a per-serial cipher key, and
 * PlaintextOf and SealSlotOnKey then produce slot words from a text.
 */
#include "key_data_values.h"

#include <algorithm>
#include <stdexcept>

namespace tv::test {
namespace {

void AddPinKey(std::vector<std::pair<std::string, std::string>>& texts, const std::string& name,
               const PinKeyParts& parts) {
    // Each PIN key becomes four decimal settings, from e.g. PinMaxKeyConstant0 through
    // PinMaxKeyCodeAddend.
    texts.emplace_back(name + "Constant0", std::to_string(parts.constant0));
    texts.emplace_back(name + "SerialAddend", std::to_string(parts.serialAddend));
    texts.emplace_back(name + "Constant2", std::to_string(parts.constant2));
    texts.emplace_back(name + "CodeAddend", std::to_string(parts.codeAddend));
}

PinKeyParts PartsOf(const uint32_t (&parts)[4]) {
    return {parts[0], parts[1], parts[2], parts[3]};
}

}  // namespace

KeyMemorySettings TestKeyMemorySettings() {
    KeyMemorySettings settings;
    settings.pinMax = PartsOf(vectors::kPinMaxParts);
    settings.pinCounter = PartsOf(vectors::kPinCounterParts);
    settings.slotKeyConstant = vectors::kSlotKeyConstant;
    settings.slotIvConstant = vectors::kSlotIvConstant;
    // sizeof counts the terminating NUL, so nine bytes are copied for the eight-digit PIN;
    // emptySlotPin must hold at least nine.
    std::copy_n(kTestEmptySlotPin, sizeof kTestEmptySlotPin, settings.emptySlotPin.begin());
    return settings;
}

std::vector<std::pair<std::string, std::string>> TestKeyMemorySettingTexts() {
    const KeyMemorySettings settings = TestKeyMemorySettings();
    std::vector<std::pair<std::string, std::string>> texts;
    AddPinKey(texts, "PinMaxKey", settings.pinMax);
    AddPinKey(texts, "PinCounterKey", settings.pinCounter);
    texts.emplace_back("SlotKeyConstant", std::to_string(settings.slotKeyConstant));
    texts.emplace_back("SlotIvConstant", std::to_string(settings.slotIvConstant));
    texts.emplace_back("EmptySlotPin", kTestEmptySlotPin);
    texts.emplace_back("KeyAccessCode", std::to_string(kTestAccessCode));
    return texts;
}

standin::SimulatedKey ProvisionedKey(uint32_t serial, bool blank) {
    standin::SimulatedKey key;
    key.serial = serial;
    key.cipherKey[0] = 0x13572468;
    // Mixing the serial and its complement into the cipher key gives each serial its own key-side
    // cipher.
    key.cipherKey[1] = serial;
    key.cipherKey[2] = 0x0BADF00D;
    key.cipherKey[3] = ~serial;
    if (!blank) {
        // A non-blank key gets the credential words 1, 2, ... kCredentialWords from
        // kCredentialWord on; a blank key keeps them as the default-constructed key has them.
        for (uint32_t i = 0; i < kCredentialWords; ++i) {
            key.memory[kCredentialWord + i] = i + 1;
        }
    }
    return key;
}

std::vector<uint8_t> PlaintextOf(std::string_view text) {
    std::array<uint8_t, kMaxSlotPlaintext> plaintext;
    // ComposeSlotPlaintext returns how many bytes of the fixed buffer it used, and only those
    // bytes are kept.
    const size_t length = ComposeSlotPlaintext(
        std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), plaintext);
    return std::vector<uint8_t>(plaintext.begin(), plaintext.begin() + length);
}

void SealSlotOnKey(standin::SimulatedKey& key, int slot, const char* pin,
                   std::vector<uint8_t> plaintext, bool keyCiphered) {
    if (keyCiphered) {
        // The key-side step runs on the plaintext before the PIN seal is applied over it.
        EncipherPlaintextOnKey(plaintext,
                               [&](uint32_t block[2]) { standin::EncipherOnKey(key, block); });
    }
    auto words = SealSlot(slot, pin, key.serial, TestKeyMemorySettings(), plaintext);
    if (!words) {
        throw std::runtime_error("the plaintext does not fit a slot");
    }
    // The sealed words start at the slot's first word, SlotWord(slot), in the key memory.
    std::copy(words->begin(), words->end(), key.memory.begin() + SlotWord(slot));
}

}  // namespace tv::test
