#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tv {

// One key event: the sender's tick count and an event code, one XTEA block under EventKey,
// each word little-endian.
using KeyEventMessage = std::array<uint8_t, 8>;

constexpr uint32_t kMaxKeyEventAgeMs = 5000;

// The values that TvSignal2 and every reader of its messages share: installation settings
// `EventKey` (16 bytes), `KeyConnectedCode` and `KeyDisconnectedCode` (decimal). The key is
// wiped when the object goes.
struct KeyEventConfig {
    KeyEventConfig() = default;
    KeyEventConfig(const KeyEventConfig&) = default;
    KeyEventConfig& operator=(const KeyEventConfig&) = default;
    ~KeyEventConfig();

    std::array<uint8_t, 16> eventKey{};
    uint32_t keyConnectedCode = 0;
    uint32_t keyDisconnectedCode = 0;
};

// Nothing when a setting is missing or malformed.
std::optional<KeyEventConfig> LoadKeyEventConfig();

KeyEventMessage ComposeKeyEventMessage(uint32_t tick, uint32_t code, const KeyEventConfig& config);

// The event code of a valid message: exactly 8 bytes, less than 5000 ms old by `now` in
// unsigned 32-bit arithmetic (so a tick ahead of `now` is stale), and one of the two codes.
std::optional<uint32_t> CheckKeyEventMessage(const uint8_t* data, size_t size, uint32_t now,
                                             const KeyEventConfig& config);

}  // namespace tv
