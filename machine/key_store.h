#pragma once

// The USB keys of the simulated machine, one file per plugged key (a line of
// standins/usbkey/simulated_key.h) in a folder:
//   $TV_MACHINE/usbkeys/local/       keys plugged into the machine's port 85
//   $TV_MACHINE/usbkeys/client/S/    keys plugged into the remote-desktop client of session S
// Files are named by plug time, so key numbers (1 = oldest) follow the plug order. Every change
// runs under an flock of the folder's ".lock" file and replaces the key file by
// write-then-rename. Internal to the posix backend, tvmachine and the client-side peer.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "machine/simulated_key.h"

namespace tv::machine {

class KeyStore {
  public:
    explicit KeyStore(std::string folder) : folder_(std::move(folder)) {}

    static KeyStore Local();
    static KeyStore Client(uint32_t session);

    // Key files in key-number order.
    std::vector<std::string> keyFiles() const;
    int count() const { return int(keyFiles().size()); }

    // Key number `number` (from 1), or nothing.
    std::optional<standin::SimulatedKey> key(int number) const;

    // The key number of the first key with that serial number, or 0.
    int numberOf(uint32_t serial) const;

    // Runs `change` on key `number` under the folder lock and stores the key when it returns
    // true. False when the key is not there or could not be stored.
    bool update(int number, const std::function<bool(standin::SimulatedKey&)>& change) const;

    bool plug(const standin::SimulatedKey& key) const;
    // Unplugs every key of that serial number; false when none was plugged.
    bool unplug(uint32_t serial) const;

    const std::string& folder() const { return folder_; }

  private:
    std::string folder_;
};

}  // namespace tv::machine
