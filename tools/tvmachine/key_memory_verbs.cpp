#include "key_memory_verbs.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>

#include "core/crypto/secure_wipe.h"
#include "core/key/key_access_code.h"
#include "keyfill/key_memory_format.h"
#include "keyfill/key_memory_settings.h"

namespace tv::tvmachine {
namespace {

using platform::posix::KeyStore;
using standin::SimulatedKey;

// What the key's software needs to write the enciphered words.
struct WriterValues {
    KeyMemorySettings settings;
    int32_t accessCode = 0;
};

std::optional<WriterValues> LoadWriterValues() {
    auto settings = LoadKeyMemorySettings();
    auto code = LoadKeyAccessCode();
    if (!settings || !code) {
        Fail("the installation settings of the key memory or KeyAccessCode are missing");
        return std::nullopt;
    }
    return WriterValues{*settings, *code};
}

std::optional<SlotWords> SlotOfText(const SimulatedKey& key, int slot, std::string_view pin,
                                    std::string_view text, const KeyMemorySettings& settings) {
    std::array<uint8_t, kMaxSlotPlaintext> plaintext;
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const size_t length = ComposeSlotPlaintext(bytes, plaintext);
    std::optional<SlotWords> words;
    if (length != 0) {
        EncipherPlaintextOnKey(plaintext,
                               [&](uint32_t block[2]) { standin::EncipherOnKey(key, block); });
        std::string pinText(pin);
        words = SealSlot(slot, pinText.c_str(), key.serial, settings,
                         std::span(plaintext.data(), length));
        SecureWipe(reinterpret_cast<uint8_t*>(pinText.data()), uint32_t(pinText.size()));
    }
    SecureWipe(plaintext.data(), uint32_t(plaintext.size()));
    return words;
}

// Runs `change` on the key with that serial number and stores it.
int ChangeKey(const KeyStore& store, uint32_t serial,
              const std::function<bool(SimulatedKey&)>& change) {
    const int number = store.numberOf(serial);
    if (number == 0) {
        return Fail("no key " + std::to_string(serial));
    }
    return store.update(number, change) ? 0 : 1;
}

int ProvisionSlot(const KeyStore& store, uint32_t serial, const Args& args) {
    auto slot = args.size() == 5 ? ParseNumber(args[2]) : std::nullopt;
    if (!slot || *slot < 1 || *slot > kSlotCount || args[3].empty()) {
        return Fail("usage: provision SERIAL slot N PIN TEXT (N 1..8, PIN not empty)");
    }
    if (args[4].size() > kMaxSlotText) {
        return Fail("a slot holds at most 192 bytes of text");
    }
    auto values = LoadWriterValues();
    if (!values) {
        return 1;
    }
    return ChangeKey(store, serial, [&](SimulatedKey& key) {
        auto words = SlotOfText(key, int(*slot), args[3], args[4], values->settings);
        if (!words) {
            Fail("cannot seal the slot");
            return false;
        }
        std::copy(words->begin(), words->end(), key.memory.begin() + SlotWord(int(*slot)));
        return true;
    });
}

int ProvisionMax(const KeyStore& store, uint32_t serial, const Args& args) {
    auto count = args.size() == 3 ? ParseNumber(args[2]) : std::nullopt;
    if (!count || *count > uint32_t(std::numeric_limits<int32_t>::max())) {
        return Fail("usage: provision SERIAL max COUNT (0..2147483647)");
    }
    auto values = LoadWriterValues();
    if (!values) {
        return 1;
    }
    const PinKey key = MakePinKey(values->settings.pinMax, serial, values->accessCode);
    const PinWords stored = SealPinBlock({0, int32_t(*count)}, serial, key);
    return ChangeKey(store, serial, [&](SimulatedKey& found) {
        std::copy(stored.begin(), stored.end(), found.memory.begin() + kPinMaxWord);
        return true;
    });
}

int ProvisionCredential(const KeyStore& store, uint32_t serial, const Args& args) {
    if (args.size() != 3 || (args[2] != "blank" && args[2] != "set")) {
        return Fail("usage: provision SERIAL credential blank|set");
    }
    const bool set = args[2] == "set";
    return ChangeKey(store, serial, [&](SimulatedKey& key) {
        for (uint32_t i = 0; i < kCredentialWords; ++i) {
            key.memory[kCredentialWord + i] = set ? ((serial ^ (0x9E3779B9u * (i + 1))) | 1u) : 0u;
        }
        return true;
    });
}

}  // namespace

int ProvisionKey(const KeyStore& store, const Args& args) {
    auto serial = args.size() >= 2 ? ParseNumber(args[0]) : std::nullopt;
    if (!serial) {
        return Fail("usage: provision SERIAL (slot N PIN TEXT | max COUNT | credential blank|set)");
    }
    if (args[1] == "slot") {
        return ProvisionSlot(store, *serial, args);
    }
    if (args[1] == "max") {
        return ProvisionMax(store, *serial, args);
    }
    if (args[1] == "credential") {
        return ProvisionCredential(store, *serial, args);
    }
    return Fail("provision writes a slot, max or credential");
}

int ShowCounter(const KeyStore& store, const Args& args) {
    auto serial = args.size() == 1 ? ParseNumber(args[0]) : std::nullopt;
    if (!serial) {
        return Fail("usage: counter SERIAL");
    }
    const int number = store.numberOf(*serial);
    auto key = number != 0 ? store.key(number) : std::nullopt;
    if (!key) {
        return Fail("no key " + std::string(args[0]));
    }
    const PinWords stored = {key->memory[kPinCounterWord], key->memory[kPinCounterWord + 1]};
    if (PinWordsUnset(stored)) {
        std::printf("count\t0\ttime\tnever\n");
        return 0;
    }
    auto values = LoadWriterValues();
    if (!values) {
        return 1;
    }
    const PinKey pinKey = MakePinKey(values->settings.pinCounter, *serial, values->accessCode);
    const PinBlock block = OpenPinBlock(stored, *serial, pinKey);
    std::printf("count\t%" PRId32 "\ttime\t%" PRIu32 "\n", block.value, block.first);
    return 0;
}

}  // namespace tv::tvmachine
