/*
 * Loads the shared event key and codes from the installation settings. It turns a tick and a code
 * into an enciphered 8-byte message and back, checking age and code on receipt.
 */
#include "core/events/key_event_message.h"

#include <algorithm>

#include "core/crypto/little_endian.h"
#include "core/crypto/secure_wipe.h"
#include "core/crypto/xtea.h"
#include "tv/platform/installation_settings.h"

namespace tv {

KeyEventConfig::~KeyEventConfig() {
    // Runs for every copy, including the local one in LoadKeyEventConfig and the one held in the
    // returned optional, so each copy of the key is wiped when it goes.
    SecureWipe(eventKey.data(), uint32_t(eventKey.size()));
}

std::optional<KeyEventConfig> LoadKeyEventConfig() {
    auto key = platform::ReadSettingBytes("EventKey", 16);
    auto connected = platform::ReadSettingNumber("KeyConnectedCode");
    auto disconnected = platform::ReadSettingNumber("KeyDisconnectedCode");
    if (!key || !connected || !disconnected) {
        // A key read while another setting is missing is wiped before the early return.
        if (key) {
            SecureWipe(key->data(), uint32_t(key->size()));
        }
        return std::nullopt;
    }
    KeyEventConfig config;
    // The setting's bytes are copied into the fixed array and the read buffer is wiped at once;
    // the local config is wiped by its destructor after being copied into the result.
    std::copy(key->begin(), key->end(), config.eventKey.begin());
    SecureWipe(key->data(), uint32_t(key->size()));
    config.keyConnectedCode = *connected;
    config.keyDisconnectedCode = *disconnected;
    return config;
}

KeyEventMessage ComposeKeyEventMessage(uint32_t tick, uint32_t code, const KeyEventConfig& config) {
    // Bytes 0..3 carry the tick and bytes 4..7 the code, and the whole block is enciphered in
    // place.
    KeyEventMessage message{};
    StoreLe32(message.data(), tick);
    StoreLe32(message.data() + 4, code);
    XteaEncipherBytes(message.data(), config.eventKey.data());
    return message;
}

std::optional<uint32_t> CheckKeyEventMessage(const uint8_t* data, size_t size, uint32_t now,
                                             const KeyEventConfig& config) {
    if (size != sizeof(KeyEventMessage)) {
        return std::nullopt;
    }
    KeyEventMessage block{};
    std::copy(data, data + size, block.begin());
    XteaDecipherBytes(block.data(), config.eventKey.data());
    const uint32_t tick = LoadLe32(block.data());
    const uint32_t code = LoadLe32(block.data() + 4);
    // The difference wraps modulo 2^32: tick 4294967000 checked at now 100 gives 396 and is fresh,
    // while tick 200 at now 100 gives 4294967196 and is stale.
    if (uint32_t(now - tick) >= kMaxKeyEventAgeMs) {
        return std::nullopt;
    }
    if (code != config.keyConnectedCode && code != config.keyDisconnectedCode) {
        return std::nullopt;
    }
    return code;
}

}  // namespace tv
