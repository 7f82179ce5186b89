/*
 * Defines the stored formats of key memory. PIN blocks are two XTEA-sealed words. A Data slot
 * holds a 16-bit little-endian cipher length and then AES cipher text, under a key made from the
 * slot and the PIN and an IV made from the slot and the serial. SealSlot and ComposeSlotPlaintext
 * build what KeyMemory::ReadSlot and SlotCipherLength take apart.
 */
#include "keyfill/key_memory_format.h"

#include <algorithm>
#include <cstring>

#include "core/crypto/aes_cbc_cipher.h"
#include "core/crypto/little_endian.h"
#include "core/crypto/secure_wipe.h"
#include "core/crypto/xtea.h"
#include "keyfill/wipe_on_exit.h"

namespace tv {
namespace {

constexpr uint16_t kAesBlock = 16;

}  // namespace

PinKey MakePinKey(const PinKeyParts& parts, uint32_t serial, int32_t accessCode) {
    // Both additions wrap as unsigned 32-bit values.
    return {parts.constant0, serial + parts.serialAddend, parts.constant2,
            uint32_t(accessCode) + parts.codeAddend};
}

bool PinWordsUnset(const PinWords& stored) {
    // A pair that was never written reads as 0, 0; a sealed pair that happens to be 0, 0 is taken
    // as unset too.
    return stored[0] == 0 && stored[1] == 0;
}

PinWords SealPinBlock(const PinBlock& block, uint32_t serial, const PinKey& key) {
    // The value is stored offset by the serial: serial 1000 and value 3 encipher 1003, which
    // OpenPinBlock turns back into 3.
    uint32_t words[2] = {block.first, serial + uint32_t(block.value)};
    XteaEncipher(words, key.data());
    return {words[0], words[1]};
}

PinBlock OpenPinBlock(const PinWords& stored, uint32_t serial, const PinKey& key) {
    uint32_t words[2] = {stored[0], stored[1]};
    XteaDecipher(words, key.data());
    return {words[0], int32_t(words[1] - serial)};
}

void SlotWordsToBytes(const SlotWords& words, SlotBytes& bytes) {
    for (size_t i = 0; i < words.size(); ++i) {
        StoreLe32(&bytes[4 * i], words[i]);
    }
}

void SlotBytesToWords(const SlotBytes& bytes, SlotWords& words) {
    for (size_t i = 0; i < words.size(); ++i) {
        words[i] = LoadLe32(&bytes[4 * i]);
    }
}

bool SlotEmpty(const SlotBytes& slot) {
    // Only the first kSlotEmptyTest bytes are tested, unlike WipeSlot, which checks every word.
    return std::all_of(slot.begin(), slot.begin() + kSlotEmptyTest,
                       [](uint8_t b) { return b == 0; });
}

std::optional<uint16_t> SlotCipherLength(const SlotBytes& slot) {
    const uint16_t length = uint16_t(slot[0] | slot[1] << 8);
    // The bytes 40 00 give 64, four blocks, accepted when within kMaxSlotCipherLength; lengths of
    // 0 or 65 are refused.
    if (length < kAesBlock || length > kMaxSlotCipherLength || length % kAesBlock != 0) {
        return std::nullopt;
    }
    return length;
}

void MakeSlotKey(int slot, const char* pin, uint8_t constant, uint8_t key[kSlotKeySize]) {
    // Slot 3 with constant 0x10 fills the key with 0x13, then sets bytes 0 and 1 to 03 00 and
    // copies up to kSlotPinBytes PIN bytes from byte 2, without the terminator.
    std::memset(key, uint8_t(slot + constant), kSlotKeySize);
    key[0] = uint8_t(slot);
    key[1] = uint8_t(slot >> 8);
    const size_t pinBytes = strnlen(pin, kSlotPinBytes);
    std::memcpy(key + 2, pin, pinBytes);
}

void MakeSlotIv(int slot, uint32_t serial, uint8_t constant, uint8_t iv[kSlotIvSize]) {
    std::memset(iv, uint8_t(slot + constant), kSlotIvSize);
    // The serial goes at bytes 0 and 8; the bytes in between and after keep the slot-and-constant
    // fill.
    StoreLe32(iv, serial);
    StoreLe32(iv + 8, serial);
}

std::optional<SlotWords> SealSlot(int slot, const char* pin, uint32_t serial,
                                  const KeyMemorySettings& settings,
                                  std::span<const uint8_t> plaintext) {
    if (plaintext.size() > kMaxSlotPlaintext) {
        return std::nullopt;
    }
    uint8_t keyBytes[kSlotKeySize];
    uint8_t ivBytes[kSlotIvSize];
    MakeSlotKey(slot, pin, settings.slotKeyConstant, keyBytes);
    MakeSlotIv(slot, serial, settings.slotIvConstant, ivBytes);
    ByteBuffer key, iv, plain, sealed;
    WipeOnExit wipeKey(key), wipePlain(plain);
    key.assign(kSlotKeySize, keyBytes);
    SecureWipe(keyBytes, kSlotKeySize);
    iv.assign(kSlotIvSize, ivBytes);
    plain.assign(uint32_t(plaintext.size()), plaintext.data());
    AesCbcCipher cipher(key, iv);
    // The sealed length must stay within kMaxSlotCipherLength, the same bound that
    // SlotCipherLength applies when reading.
    if (!cipher.crypt(0, plain, sealed) || sealed.length() > kMaxSlotCipherLength) {
        return std::nullopt;
    }
    SlotBytes bytes{};
    bytes[0] = uint8_t(sealed.length());
    bytes[1] = uint8_t(sealed.length() >> 8);
    std::memcpy(&bytes[2], sealed.data(), sealed.length());
    SlotWords words;
    SlotBytesToWords(bytes, words);
    return words;
}

size_t ComposeSlotPlaintext(std::span<const uint8_t> text,
                            std::span<uint8_t, kMaxSlotPlaintext> plaintext) {
    if (text.size() > kMaxSlotText) {
        return 0;
    }
    std::fill(plaintext.begin(), plaintext.end(), uint8_t(0));
    std::memcpy(plaintext.data(), kSlotMagic, kSlotMagicLength);
    std::copy(text.begin(), text.end(), plaintext.begin() + kSlotMagicLength);
    // The returned length always covers the part the key enciphers: a short enough text gives
    // kKeyCipheredBytes, with the rest staying zero.
    return std::max(kKeyCipheredBytes, kSlotMagicLength + text.size());
}

void EncipherPlaintextOnKey(std::span<uint8_t> plaintext,
                            const std::function<void(uint32_t block[2])>& encipherBlock) {
    // Works in blocks of 8 bytes within both the first kKeyCipheredBytes and the plaintext; a
    // trailing run shorter than 8 bytes stays as it is.
    for (size_t at = 0; at + 8 <= kKeyCipheredBytes && at + 8 <= plaintext.size(); at += 8) {
        uint32_t block[2] = {LoadLe32(&plaintext[at]), LoadLe32(&plaintext[at + 4])};
        encipherBlock(block);
        StoreLe32(&plaintext[at], block[0]);
        StoreLe32(&plaintext[at + 4], block[1]);
        SecureWipe(reinterpret_cast<uint8_t*>(block), sizeof block);
    }
}

}  // namespace tv
