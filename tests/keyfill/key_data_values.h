#pragma once

// The key-memory values of the key-data tests and the writer's half of the key memory, the same
// on both backends.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "key_memory_vectors.h"
#include "keyfill/key_memory_format.h"
#include "machine/simulated_key.h"

namespace tv::test {

constexpr int32_t kTestAccessCode = vectors::kAccessCode;
constexpr char kTestEmptySlotPin[] = "24681357";

// The installation settings of the key memory as the tests set them: the inputs of the known
// answers (key_memory_vectors.h).
KeyMemorySettings TestKeyMemorySettings();
// The same as installation settings: name, text.
std::vector<std::pair<std::string, std::string>> TestKeyMemorySettingTexts();

standin::SimulatedKey ProvisionedKey(uint32_t serial, bool blank);

// The plaintext the key's software makes of a text, not yet enciphered on the key.
std::vector<uint8_t> PlaintextOf(std::string_view text);

// Writes slot n of `key` as the key's software does: the first 192 bytes of the plaintext
// enciphered by the key (unless `keyCiphered` is false), then sealed under the PIN.
void SealSlotOnKey(standin::SimulatedKey& key, int slot, const char* pin,
                   std::vector<uint8_t> plaintext, bool keyCiphered = true);

}  // namespace tv::test
