/*
 * Rebuilds, from installation settings, the values that the key's own software uses to write the
 * wrong-PIN words and the Data slots. LoadKeySoftwareValues gathers two XTEA key recipes, two
 * filler bytes and the KeyAccessCode. MaximumWords and ReadCounter turn a recipe, the serial and
 * the code into an XTEA key, then encipher or decipher one 8-byte block. DataSlotWords builds a
 * per-slot AES-256-CBC key, IV and plaintext, seals the plaintext and packs the result into 64
 * words. The XTEA and AES keys and the slot plaintext are wiped with SecureWipe after use.
 */
#include "key_memory_writer.h"

#include <algorithm>
#include <string>

#include "core/crypto/aes_cbc_cipher.h"
#include "core/crypto/byte_buffer.h"
#include "core/crypto/little_endian.h"
#include "core/crypto/secure_wipe.h"
#include "core/crypto/xtea.h"
#include "core/key/key_access_code.h"
#include "tv/platform/installation_settings.h"

namespace tv::tvmachine {
namespace {

constexpr char kMagic[3] = {'v', 'n', 'l'};
// The key's own cipher covers only the first 192 plaintext bytes, in 8-byte blocks. Any plaintext
// beyond that is left as it is.
constexpr size_t kKeyCipheredLength = 192;  // 24 blocks of 8 bytes
constexpr size_t kPinLimit = 30;
// The sealed length takes the slot's first 2 bytes, so at most 254 sealed bytes fit in the slot's
// 64 words (256 bytes).
constexpr size_t kCipherTextLimit = 254;

std::optional<PinKeyRecipe> LoadRecipe(const std::string& name) {
    // Each recipe reads four settings named from the prefix, for example PinMaxKeyConstant0 and
    // PinMaxKeySerialAddend. If any one is missing, the whole recipe fails.
    auto word0 = platform::ReadSettingNumber(name + "Constant0");
    auto serialAddend = platform::ReadSettingNumber(name + "SerialAddend");
    auto word2 = platform::ReadSettingNumber(name + "Constant2");
    auto codeAddend = platform::ReadSettingNumber(name + "CodeAddend");
    if (!word0 || !serialAddend || !word2 || !codeAddend) {
        return std::nullopt;
    }
    return PinKeyRecipe{*word0, *serialAddend, *word2, *codeAddend};
}

std::optional<uint8_t> LoadFiller(const char* name) {
    auto value = platform::ReadSettingNumber(name);
    // A filler becomes one byte, so a setting above 255 is refused instead of being truncated.
    if (!value || *value > 0xFF) {
        return std::nullopt;
    }
    return uint8_t(*value);
}

struct XteaKey {
    uint32_t words[4];
    // Wiping in the destructor clears the key words on every return path of MaximumWords and
    // ReadCounter.
    ~XteaKey() { SecureWipe(reinterpret_cast<uint8_t*>(words), sizeof words); }
};

void MakeXteaKey(const PinKeyRecipe& recipe, uint32_t serial, int32_t accessCode, XteaKey& key) {
    key.words[0] = recipe.word0;
    // Unsigned additions wrap modulo 2^32, so a large serial plus its addend still gives a defined
    // word.
    key.words[1] = serial + recipe.serialAddend;
    key.words[2] = recipe.word2;
    key.words[3] = uint32_t(accessCode) + recipe.codeAddend;
}

// The AES key of slot n: n (16 bits), the PIN's first 30 bytes, the filler up to 32 bytes.
void SlotAesKey(const KeySoftwareValues& values, int slot, std::string_view pin, ByteBuffer& key) {
    uint8_t bytes[32];
    // The filler is the slot number plus the constant, cut to 8 bits; for example, slot 3 with
    // constant 254 gives 1.
    std::fill(std::begin(bytes), std::end(bytes), uint8_t(slot + values.slotKeyConstant));
    bytes[0] = uint8_t(slot);
    bytes[1] = uint8_t(slot >> 8);
    // A PIN longer than 30 bytes is cut, so two PINs that share their first 30 bytes give the same
    // slot key. After a short PIN, the remaining bytes keep the filler.
    const size_t pinLength = std::min(pin.size(), kPinLimit);
    std::copy_n(pin.data(), pinLength, bytes + 2);
    key.assign(sizeof bytes, bytes);
    SecureWipe(bytes, sizeof bytes);
}

// The IV of slot n: the serial number in bytes 0-3 and 8-11, the filler in 4-7 and 12-15.
void SlotIv(const KeySoftwareValues& values, int slot, uint32_t serial, ByteBuffer& iv) {
    uint8_t bytes[16];
    // The filler is first set over all 16 bytes. The serial then overwrites bytes 0-3 and 8-11,
    // which leaves the filler in bytes 4-7 and 12-15.
    std::fill(std::begin(bytes), std::end(bytes), uint8_t(slot + values.slotIvConstant));
    StoreLe32(bytes, serial);
    StoreLe32(bytes + 8, serial);
    iv.assign(sizeof bytes, bytes);
}

// "vnl", the text, zeros up to 192 bytes; its first 192 bytes enciphered on the key.
void SlotPlaintext(const standin::SimulatedKey& key, std::string_view text, ByteBuffer& plain) {
    // The 195 zeroed bytes hold the magic plus the longest allowed text, so a text shorter than
    // 189 bytes leaves zeros inside the enciphered part.
    uint8_t bytes[sizeof kMagic + kDataSlotTextLimit] = {};
    std::copy_n(kMagic, sizeof kMagic, bytes);
    std::copy_n(text.data(), text.size(), bytes + sizeof kMagic);
    // All 24 blocks are always enciphered, covering the magic and up to 189 text bytes, even when
    // the text is shorter.
    for (size_t at = 0; at < kKeyCipheredLength; at += 8) {
        uint32_t block[2] = {LoadLe32(bytes + at), LoadLe32(bytes + at + 4)};
        standin::EncipherOnKey(key, block);
        StoreLe32(bytes + at, block[0]);
        StoreLe32(bytes + at + 4, block[1]);
    }
    // The plaintext is at least 192 bytes and grows to 3 plus the text length. For example, 10
    // bytes of text give 192 bytes, and 192 bytes of text give 195, whose last 3 bytes are not
    // enciphered by the key.
    plain.assign(uint32_t(std::max(kKeyCipheredLength, sizeof kMagic + text.size())), bytes);
    SecureWipe(bytes, sizeof bytes);
}

}  // namespace

KeySoftwareValues::~KeySoftwareValues() {
    // Wipes the whole object, including both recipes, the fillers and the access code, whenever a
    // value or a copy of it is destroyed.
    SecureWipe(reinterpret_cast<uint8_t*>(this), sizeof *this);
}

std::optional<KeySoftwareValues> LoadKeySoftwareValues() {
    auto maximumKey = LoadRecipe("PinMaxKey");
    auto counterKey = LoadRecipe("PinCounterKey");
    auto slotKeyConstant = LoadFiller("SlotKeyConstant");
    auto slotIvConstant = LoadFiller("SlotIvConstant");
    auto accessCode = LoadKeyAccessCode();
    // All five values must load. A single missing setting, or a filler above 255, gives nothing.
    if (!maximumKey || !counterKey || !slotKeyConstant || !slotIvConstant || !accessCode) {
        return std::nullopt;
    }
    std::optional<KeySoftwareValues> values(std::in_place);
    values->maximumKey = *maximumKey;
    values->counterKey = *counterKey;
    values->slotKeyConstant = *slotKeyConstant;
    values->slotIvConstant = *slotIvConstant;
    values->accessCode = *accessCode;
    return values;
}

std::array<uint32_t, 2> MaximumWords(const KeySoftwareValues& values, uint32_t serial,
                                     int32_t maximum) {
    XteaKey key;
    MakeXteaKey(values.maximumKey, serial, values.accessCode, key);
    // The plain block is zero followed by serial plus maximum, with wrapping. For example, serial
    // 1000 and maximum 5 give {0, 1005} before enciphering under the maximum key.
    uint32_t block[2] = {0, serial + uint32_t(maximum)};
    XteaEncipher(block, key.words);
    return {block[0], block[1]};
}

CounterReading ReadCounter(const KeySoftwareValues& values, uint32_t serial,
                           const std::array<uint32_t, 2>& stored) {
    XteaKey key;
    MakeXteaKey(values.counterKey, serial, values.accessCode, key);
    uint32_t block[2] = {stored[0], stored[1]};
    // Uses the counter recipe, a different key from the maximum's. The first word is the time, and
    // the second word minus the serial is the count; for example, 1003 with serial 1000 gives 3.
    XteaDecipher(block, key.words);
    return {block[0], int32_t(block[1] - serial)};
}

std::optional<std::array<uint32_t, kDataSlotLength>> DataSlotWords(const KeySoftwareValues& values,
                                                                   const standin::SimulatedKey& key,
                                                                   int slot, std::string_view pin,
                                                                   std::string_view text) {
    // Checked here as well as by the caller because SlotPlaintext copies the text into a fixed
    // 195-byte buffer.
    if (text.size() > kDataSlotTextLimit) {
        return std::nullopt;
    }
    ByteBuffer aesKey, iv, plain, sealed;
    SlotAesKey(values, slot, pin, aesKey);
    SlotIv(values, slot, key.serial, iv);
    SlotPlaintext(key, text, plain);
    AesCbcCipher cipher(aesKey, iv);
    // A result above 254 bytes is refused because the length header and the sealed bytes must
    // together fit the slot's 256 bytes.
    const bool ok = cipher.crypt(0, plain, sealed) && sealed.length() <= kCipherTextLimit;
    // Wiped before the failure return, so both paths clear the AES key and the plaintext.
    SecureWipe(aesKey.data(), aesKey.length());
    SecureWipe(plain.data(), plain.length());
    if (!ok) {
        return std::nullopt;
    }
    uint8_t bytes[4 * kDataSlotLength] = {};
    // Slot layout: a little-endian 16-bit length in bytes 0-1, the sealed bytes from byte 2, and
    // zeros up to byte 255. The whole is read back as 64 little-endian words.
    bytes[0] = uint8_t(sealed.length());
    bytes[1] = uint8_t(sealed.length() >> 8);
    std::copy_n(sealed.data(), sealed.length(), bytes + 2);
    std::array<uint32_t, kDataSlotLength> words;
    for (size_t i = 0; i < words.size(); ++i) {
        words[i] = LoadLe32(bytes + 4 * i);
    }
    return words;
}

}  // namespace tv::tvmachine
