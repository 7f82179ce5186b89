/*
 * Implements the provision and counter verbs over a KeyStore, so they serve both the machine's
 * port and a session's client. ProvisionKey parses the serial and dispatches on the second
 * argument to the slot, max or credential writer. Each writer finds the key's number by serial and
 * rewrites words of its memory through KeyStore::update. The slot and max writers, and the reading
 * of a non-zero counter, need the installation values from LoadKeySoftwareValues. These values are
 * loaded only after the arguments pass their checks. Failures print through Fail and return
 * non-zero.
 */
#include "key_memory_verbs.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>

#include "key_memory_writer.h"

namespace tv::tvmachine {
namespace {

using machine::KeyStore;
using standin::SimulatedKey;

// Wraps the loader so that every caller reports missing settings the same way and only has to
// return 1.
std::optional<KeySoftwareValues> LoadWriterValues() {
    auto values = LoadKeySoftwareValues();
    if (!values) {
        Fail("the installation settings of the key memory or KeyAccessCode are missing");
    }
    return values;
}

// Runs `change` on the key with that serial number and stores it.
int ChangeKey(const KeyStore& store, uint32_t serial,
              const std::function<bool(SimulatedKey&)>& change) {
    // Key number 0 means no plugged key has that serial. If the update's lambda returns false, the
    // result is exit code 1.
    const int number = store.numberOf(serial);
    if (number == 0) {
        return Fail("no key " + std::to_string(serial));
    }
    return store.update(number, change) ? 0 : 1;
}

int ProvisionSlot(const KeyStore& store, uint32_t serial, const Args& args) {
    // Expects exactly SERIAL slot N PIN TEXT. With any other argument count the slot stays empty,
    // so the check below fails before args[3] is read.
    auto slot = args.size() == 5 ? ParseNumber(args[2]) : std::nullopt;
    if (!slot || *slot < 1 || *slot > kDataSlots || args[3].empty()) {
        return Fail("usage: provision SERIAL slot N PIN TEXT (N 1..8, PIN not empty)");
    }
    if (args[4].size() > kDataSlotTextLimit) {
        return Fail("a slot holds at most 192 bytes of text");
    }
    auto values = LoadWriterValues();
    if (!values) {
        return 1;
    }
    // The sealed words are built inside the update because they depend on the stored key's own
    // cipher. A sealing failure returns false, which ChangeKey turns into exit code 1.
    return ChangeKey(store, serial, [&](SimulatedKey& key) {
        auto words = DataSlotWords(*values, key, int(*slot), args[3], args[4]);
        if (!words) {
            Fail("cannot seal the slot");
            return false;
        }
        std::copy(words->begin(), words->end(), key.memory.begin() + DataSlotAt(int(*slot)));
        return true;
    });
}

int ProvisionMax(const KeyStore& store, uint32_t serial, const Args& args) {
    // The count must fit a signed 32-bit value because MaximumWords takes an int32_t, so
    // 2147483648 is refused.
    auto count = args.size() == 3 ? ParseNumber(args[2]) : std::nullopt;
    if (!count || *count > uint32_t(std::numeric_limits<int32_t>::max())) {
        return Fail("usage: provision SERIAL max COUNT (0..2147483647)");
    }
    auto values = LoadWriterValues();
    if (!values) {
        return 1;
    }
    // The words depend only on the settings, the serial and the count, so they are computed once
    // before the key is looked up.
    const auto stored = MaximumWords(*values, serial, int32_t(*count));
    return ChangeKey(store, serial, [&](SimulatedKey& found) {
        std::copy(stored.begin(), stored.end(), found.memory.begin() + kMaximumWordAt);
        return true;
    });
}

int ProvisionCredential(const KeyStore& store, uint32_t serial, const Args& args) {
    if (args.size() != 3 || (args[2] != "blank" && args[2] != "set")) {
        return Fail("usage: provision SERIAL credential blank|set");
    }
    // With set, each of the 272 words is the serial XORed with a multiple of a constant, then
    // forced odd by the final | 1u. No word is then zero, so a set area never reads as blank. With
    // blank, every word is zero.
    const bool set = args[2] == "set";
    return ChangeKey(store, serial, [&](SimulatedKey& key) {
        for (uint32_t i = 0; i < kCredentialLength; ++i) {
            key.memory[kCredentialAt + i] = set ? ((serial ^ (0x9E3779B9u * (i + 1))) | 1u) : 0u;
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
    // Words 11 and 12 hold the enciphered counter. When both are zero the counter counts as never
    // written, and it is printed without loading any settings.
    const std::array<uint32_t, 2> stored = {key->memory[kCounterWordAt],
                                            key->memory[kCounterWordAt + 1]};
    if (stored[0] == 0 && stored[1] == 0) {
        std::printf("count\t0\ttime\tnever\n");
        return 0;
    }
    auto values = LoadWriterValues();
    if (!values) {
        return 1;
    }
    const CounterReading counter = ReadCounter(*values, *serial, stored);
    std::printf("count\t%" PRId32 "\ttime\t%" PRIu32 "\n", counter.count, counter.time);
    return 0;
}

}  // namespace tv::tvmachine
