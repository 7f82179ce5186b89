/*
 * Loads the constants shared with the key-writing software from installation settings into one
 * KeyMemorySettings, all or nothing. Each PIN key takes four numeric settings named from a prefix,
 * the two fillers must fit in a byte, and EmptySlotPin must be exactly eight digits. If any of
 * these fails, the result is empty. The PIN text read from settings is wiped before returning
 * whether or not it was accepted, and the object wipes itself when destroyed.
 */
#include "keyfill/key_memory_settings.h"

#include <cstring>
#include <string>

#include "core/crypto/secure_wipe.h"
#include "tv/platform/installation_settings.h"

namespace tv {
namespace {

// Each part's setting name is the prefix plus a suffix, so "PinMaxKey" reads "PinMaxKeyConstant0",
// "PinMaxKeySerialAddend" and so on. A single missing value gives nothing.
std::optional<PinKeyParts> LoadPinKeyParts(const std::string& name) {
    auto constant0 = platform::ReadSettingNumber(name + "Constant0");
    auto serialAddend = platform::ReadSettingNumber(name + "SerialAddend");
    auto constant2 = platform::ReadSettingNumber(name + "Constant2");
    auto codeAddend = platform::ReadSettingNumber(name + "CodeAddend");
    if (!constant0 || !serialAddend || !constant2 || !codeAddend) {
        return std::nullopt;
    }
    return PinKeyParts{*constant0, *serialAddend, *constant2, *codeAddend};
}

std::optional<uint8_t> LoadByte(const char* name) {
    auto value = platform::ReadSettingNumber(name);
    // A value above 0xFF is rejected rather than truncated, so 256 fails instead of becoming
    // filler 0.
    if (!value || *value > 0xFF) {
        return std::nullopt;
    }
    return uint8_t(*value);
}

bool AllDigits(const std::string& text) {
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

KeyMemorySettings::~KeyMemorySettings() {
    // Zeroes every byte of the object, covering both key parts, the fillers and the PIN. Each copy
    // wipes its own bytes when it goes.
    SecureWipe(reinterpret_cast<uint8_t*>(this), sizeof *this);
}

std::optional<KeyMemorySettings> LoadKeyMemorySettings() {
    auto pinMax = LoadPinKeyParts("PinMaxKey");
    auto pinCounter = LoadPinKeyParts("PinCounterKey");
    auto slotKeyConstant = LoadByte("SlotKeyConstant");
    auto slotIvConstant = LoadByte("SlotIvConstant");
    auto emptySlotPin = platform::ReadInstallationSetting("EmptySlotPin");
    // AllDigits accepts an empty string, so the exact length check is what rules that case out.
    bool pinOk =
        emptySlotPin && emptySlotPin->size() == kEmptySlotPinLength && AllDigits(*emptySlotPin);
    std::optional<KeyMemorySettings> settings;
    if (pinMax && pinCounter && slotKeyConstant && slotIvConstant && pinOk) {
        // emplace default-constructs the array zero-filled, so copying only eight bytes keeps the
        // NUL at index 8.
        settings.emplace();
        settings->pinMax = *pinMax;
        settings->pinCounter = *pinCounter;
        settings->slotKeyConstant = *slotKeyConstant;
        settings->slotIvConstant = *slotIvConstant;
        std::memcpy(settings->emptySlotPin.data(), emptySlotPin->data(), kEmptySlotPinLength);
    }
    // This runs on the rejecting path too, so a malformed PIN does not linger in the string
    // either.
    if (emptySlotPin) {
        SecureWipe(reinterpret_cast<uint8_t*>(emptySlotPin->data()),
                   uint32_t(emptySlotPin->size()));
    }
    return settings;
}

}  // namespace tv
