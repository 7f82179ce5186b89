#pragma once

// The formats of the key memory that keyfill and the software writing the key share: the two
// enciphered wrong-PIN words and the Data slots. Pure functions, no key access.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "core/key/key_memory_map.h"
#include "keyfill/key_memory_settings.h"

namespace tv {

using PinKey = std::array<uint32_t, 4>;
using PinWords = std::array<uint32_t, 2>;

// The XTEA key of words 9-10 or 11-12 of the key with that serial number.
PinKey MakePinKey(const PinKeyParts& parts, uint32_t serial, int32_t accessCode);

// Two stored zero words: nothing was ever written (count 0, no maximum set).
bool PinWordsUnset(const PinWords& stored);

// The deciphered pair: the first word (the time of the last change for the counter, unused for
// the maximum) and the value, stored as serial number + value in the second word.
struct PinBlock {
    uint32_t first = 0;
    int32_t value = 0;
};

PinWords SealPinBlock(const PinBlock& block, uint32_t serial, const PinKey& key);
PinBlock OpenPinBlock(const PinWords& stored, uint32_t serial, const PinKey& key);

// A Data slot: 64 words, 256 bytes: u16 L, then L bytes of AES-256-CBC cipher text.
constexpr size_t kSlotBytes = 4 * kSlotWords;
constexpr size_t kSlotKeySize = 32;
constexpr size_t kSlotIvSize = 16;
constexpr size_t kSlotPinBytes = 30;
constexpr size_t kSlotEmptyTest = 20;
constexpr uint16_t kMaxSlotCipherLength = 254;
// The part of the plaintext held in the key's own cipher, 24 blocks of 8 bytes.
constexpr size_t kKeyCipheredBytes = 192;
constexpr size_t kKeyCipheredWords = kKeyCipheredBytes / 4;
constexpr char kSlotMagic[] = "vnl";
constexpr size_t kSlotMagicLength = 3;
// The largest plaintext that fits a slot: 240 bytes of cipher text hold 239.
constexpr size_t kMaxSlotPlaintext = 239;

using SlotWords = std::array<uint32_t, kSlotWords>;
using SlotBytes = std::array<uint8_t, kSlotBytes>;

void SlotWordsToBytes(const SlotWords& words, SlotBytes& bytes);
void SlotBytesToWords(const SlotBytes& bytes, SlotWords& words);

// Bytes 0-19 all zero.
bool SlotEmpty(const SlotBytes& slot);

// L when it can be a cipher text of this slot: 16 to 254 and whole AES blocks.
std::optional<uint16_t> SlotCipherLength(const SlotBytes& slot);

// Key of slot n: n (u16), at most 30 bytes of the NUL-terminated PIN, then the filler
// (n + SlotKeyConstant) mod 256.
void MakeSlotKey(int slot, const char* pin, uint8_t constant, uint8_t key[kSlotKeySize]);
// IV of slot n: the serial number in bytes 0-3 and 8-11, the filler (n + SlotIvConstant) mod 256
// in the others.
void MakeSlotIv(int slot, uint32_t serial, uint8_t constant, uint8_t iv[kSlotIvSize]);

// The writer's half: the slot words holding `plaintext` sealed for slot n under the PIN.
// Nothing when the plaintext does not fit or the cipher fails.
std::optional<SlotWords> SealSlot(int slot, const char* pin, uint32_t serial,
                                  const KeyMemorySettings& settings,
                                  std::span<const uint8_t> plaintext);

// The plaintext a writer makes of a text before the key enciphers its first 192 bytes: the
// magic, the text and zeros up to 192 bytes, written to `plaintext` (kMaxSlotPlaintext bytes).
// Its length, or 0 for a text over 192 bytes.
constexpr size_t kMaxSlotText = kKeyCipheredBytes;
size_t ComposeSlotPlaintext(std::span<const uint8_t> text,
                            std::span<uint8_t, kMaxSlotPlaintext> plaintext);

// The writer's step between composing and sealing: the key's own cipher enciphers the first
// 192 bytes of the plaintext (at least that long) as 24 blocks, in place.
void EncipherPlaintextOnKey(std::span<uint8_t> plaintext,
                            const std::function<void(uint32_t block[2])>& encipherBlock);

}  // namespace tv
