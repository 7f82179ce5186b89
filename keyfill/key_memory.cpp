/*
 * Carries out the key-data operations over a KeyWordSource. Slot reads combine the AES slot format
 * of key_memory_format with the key's own decipher step. Every wrong PIN goes through the
 * XTEA-sealed counter, which may wipe the slot. The counter and the maximum are sealed under keys
 * built from the settings, the serial and the access code, so without either they count as
 * unreadable. Each method reads the words anew.
 */
#include "keyfill/key_memory.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/crypto/aes_cbc_cipher.h"
#include "core/crypto/little_endian.h"
#include "keyfill/wipe_on_exit.h"
#include "tv/platform/clock.h"

namespace tv {
namespace {

constexpr size_t kTextBufferFill = kKeyCipheredBytes;

bool ValidSlot(int slot) {
    return slot >= 1 && slot <= kSlotCount;
}

// Only the low 32 bits of the Unix time are kept; they fill the first word of the sealed counter
// block.
uint32_t NowLow32() {
    return uint32_t(platform::UnixTimeSeconds());
}

// Decrypts the slot's cipher text with the key and IV of slot n under the PIN into
// `plaintext`; false when the cipher refuses it (as a rule a wrong PIN).
bool DecryptSlot(const SlotBytes& slot, uint16_t length, int n, const char* pin, uint32_t serial,
                 const KeyMemorySettings& settings, ByteBuffer& plaintext) {
    uint8_t keyBytes[kSlotKeySize];
    uint8_t ivBytes[kSlotIvSize];
    WipeOnExit wipeKeyBytes(keyBytes, sizeof keyBytes);
    MakeSlotKey(n, pin, settings.slotKeyConstant, keyBytes);
    MakeSlotIv(n, serial, settings.slotIvConstant, ivBytes);
    ByteBuffer key, iv, sealed;
    WipeOnExit wipeKey(key);
    if (!key.assign(kSlotKeySize, keyBytes) || !iv.assign(kSlotIvSize, ivBytes) ||
        !sealed.assign(length, &slot[2])) {
        return false;
    }
    AesCbcCipher cipher(key, iv);
    // Mode 1 decrypts, the counterpart of mode 0, which SealSlot uses to seal.
    return cipher.crypt(1, sealed, plaintext) == 1;
}

}  // namespace

std::optional<PinKey> KeyMemory::pinKey(const PinKeyParts& parts) const {
    if (!accessCode_) {
        return std::nullopt;
    }
    return MakePinKey(parts, serial_, *accessCode_);
}

bool KeyMemory::readPinWords(uint16_t first, PinWords& stored) {
    return words_.read(first, stored.data(), uint16_t(stored.size()));
}

bool KeyMemory::writeCounter(int32_t count) {
    // Callers reach this only after pinKey(pinCounter) has returned a key, so the dereference
    // below holds a value.
    const auto key = pinKey(settings_->pinCounter);
    const PinWords stored = SealPinBlock({NowLow32(), count}, serial_, *key);
    return words_.write(kPinCounterWord, stored.data(), uint16_t(stored.size()));
}

int KeyMemory::ReadSlot(int slot, const char* pin, uint8_t* text, uint32_t& length) {
    if (!ValidSlot(slot) || pin == nullptr || settings_ == nullptr) {
        return 0;
    }
    SlotWords words;
    if (!words_.read(SlotWord(slot), words.data(), kSlotWords)) {
        return 0;
    }
    SlotBytes bytes;
    SlotWordsToBytes(words, bytes);
    if (SlotEmpty(bytes)) {
        // An empty slot opens only with the configured empty-slot PIN and yields zero-length text;
        // any other PIN is counted as a failure.
        if (std::strcmp(pin, settings_->emptySlotPin.data()) == 0) {
            std::memset(text, 0, kTextBufferFill);
            length = 0;
            ResetPinFailures();
            return 1;
        }
        failureStep(slot);
        return 0;
    }
    // A malformed slot is a read error: no PIN was tried on it, so nothing is counted.
    const auto cipherLength = SlotCipherLength(bytes);
    if (!cipherLength) {
        return 0;
    }
    ByteBuffer plaintext;
    WipeOnExit wipePlaintext(plaintext);
    if (!DecryptSlot(bytes, *cipherLength, slot, pin, serial_, *settings_, plaintext)) {
        failureStep(slot);
        return 0;
    }
    // The reset comes before the later checks, so a right PIN clears the counter even when the
    // text then fails to come out.
    ResetPinFailures();
    // The PIN was right; a plaintext too short for the key's own cipher is a read error, and
    // nothing outside it is deciphered.
    if (plaintext.length() < kKeyCipheredBytes) {
        return 0;
    }
    std::array<uint32_t, kKeyCipheredWords> blocks;
    WipeOnExit wipeBlocks(blocks.data(), sizeof blocks);
    for (size_t i = 0; i < blocks.size(); ++i) {
        blocks[i] = LoadLe32(plaintext.data() + 4 * i);
    }
    // The key deciphers the first kKeyCipheredWords words in place, and the magic is checked only
    // after this step.
    words_.decipher(blocks);
    for (size_t i = 0; i < blocks.size(); ++i) {
        StoreLe32(plaintext.data() + 4 * i, blocks[i]);
    }
    if (std::memcmp(plaintext.data(), kSlotMagic, kSlotMagicLength) != 0) {
        return 0;
    }
    const uint32_t copied =
        std::min<uint32_t>(plaintext.length() - kSlotMagicLength, kTextBufferFill);
    std::memset(text, 0, kTextBufferFill);
    std::memcpy(text, plaintext.data() + kSlotMagicLength, copied);
    length = copied;
    return 1;
}

// No count is known when the counter cannot be read, so nothing is wiped then.
void KeyMemory::failureStep(int slot) {
    const auto previous = countFailure().previous;
    // previous is the count before this failure. With the default maximum of 7, the eighth wrong
    // PIN in a row finds 7 and wipes the slot, even when the new count was not written.
    if (previous && *previous >= MaxPinFailures()) {
        WipeSlot(slot);
    }
}

int KeyMemory::WipeSlot(int slot) {
    if (!ValidSlot(slot)) {
        return 0;
    }
    SlotWords words;
    if (!words_.read(SlotWord(slot), words.data(), kSlotWords)) {
        return 0;
    }
    // A slot that is already zero is not written again.
    if (std::all_of(words.begin(), words.end(), [](uint32_t w) { return w == 0; })) {
        return 1;
    }
    const SlotWords zeros{};
    return words_.write(SlotWord(slot), zeros.data(), kSlotWords) ? 2 : 0;
}

int32_t KeyMemory::MaxPinFailures() {
    PinWords stored;
    const auto key = settings_ != nullptr ? pinKey(settings_->pinMax) : std::nullopt;
    if (!key || !readPinWords(kPinMaxWord, stored) || PinWordsUnset(stored)) {
        return kDefaultMaxPinFailures;
    }
    // Only the value word is used; the time word of the block is ignored.
    return OpenPinBlock(stored, serial_, *key).value;
}

KeyMemory::CountResult KeyMemory::countFailure() {
    PinWords stored;
    const auto key = settings_ != nullptr ? pinKey(settings_->pinCounter) : std::nullopt;
    if (!key || !readPinWords(kPinCounterWord, stored)) {
        return {};
    }
    // An unset counter counts as 0. The increment goes through uint32_t, so 2147483647 wraps to
    // -2147483648 instead of overflowing a signed int.
    const int32_t previous = PinWordsUnset(stored) ? 0 : OpenPinBlock(stored, serial_, *key).value;
    return {previous, writeCounter(int32_t(uint32_t(previous) + 1))};
}

int KeyMemory::CountPinFailure(int32_t& previous) {
    const auto result = countFailure();
    if (result.previous) {
        previous = *result.previous;
    }
    return result.written ? 1 : 0;
}

int KeyMemory::ResetPinFailures() {
    PinWords stored;
    const auto key = settings_ != nullptr ? pinKey(settings_->pinCounter) : std::nullopt;
    if (!key || !readPinWords(kPinCounterWord, stored)) {
        return 0;
    }
    // Nothing is written when the counter is unset or already 0.
    if (PinWordsUnset(stored) || OpenPinBlock(stored, serial_, *key).value == 0) {
        return 1;
    }
    return writeCounter(0) ? 1 : 0;
}

int KeyMemory::IsBlank() {
    // The whole area is read in one call into a heap buffer of kCredentialWords words.
    std::vector<uint32_t> area(kCredentialWords);
    if (!words_.read(kCredentialWord, area.data(), kCredentialWords)) {
        return 0;
    }
    return std::all_of(area.begin(), area.end(), [](uint32_t w) { return w == 0; }) ? 1 : 0;
}

}  // namespace tv
