// The check of a message taken from a key-event mailslot. Input: the reader's tick count
// (4 bytes, little-endian) and then the message.

#include <cstdlib>
#include <cstring>

#include "core/crypto/little_endian.h"
#include "core/events/key_event_message.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

tv::KeyEventConfig FuzzConfig() {
    tv::KeyEventConfig config;
    for (size_t i = 0; i < config.eventKey.size(); ++i) {
        config.eventKey[i] = uint8_t(i);
    }
    config.keyConnectedCode = 1;
    config.keyDisconnectedCode = 2;
    return config;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    static const tv::KeyEventConfig config = FuzzConfig();
    const uint32_t now = tv::LoadLe32(data);
    const uint8_t* message = data + 4;
    const size_t length = size - 4;
    const auto code = tv::CheckKeyEventMessage(message, length, now, config);
    if (!code) {
        return 0;
    }
    Check(length == 8);
    Check(*code == config.keyConnectedCode || *code == config.keyDisconnectedCode);
    // A valid message is what the writer makes of some tick less than 5000 ms before `now`.
    bool made = false;
    for (uint32_t age = 0; age < tv::kMaxKeyEventAgeMs && !made; ++age) {
        const tv::KeyEventMessage again = tv::ComposeKeyEventMessage(now - age, *code, config);
        made = std::memcmp(again.data(), message, 8) == 0;
    }
    Check(made);
    return 0;
}
