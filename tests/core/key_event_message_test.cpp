/*
 * Checks the 8-byte key event message: the tick count and the event code, each little-endian,
 * enciphered as one XTEA block with the 16-byte event key. CheckKeyEventMessage accepts a message
 * only if it is exactly 8 bytes and deciphers to one of the two configured codes. Its tick must
 * also be less than 5000 ms before now and not after it.
 */
#include "core/events/key_event_message.h"

#include <gtest/gtest.h>

#include "core/crypto/little_endian.h"
#include "core/crypto/xtea.h"

namespace tv {
namespace {

KeyEventConfig TestConfig() {
    KeyEventConfig config;
    for (size_t i = 0; i < config.eventKey.size(); ++i) {
        config.eventKey[i] = uint8_t(0x10 + i);
    }
    config.keyConnectedCode = 0x4B434E31;
    config.keyDisconnectedCode = 0x4B444331;
    return config;
}

TEST(KeyEventMessage, IsOneXteaBlockOfTickAndCodeLittleEndian) {
    const KeyEventConfig config = TestConfig();
    KeyEventMessage message = ComposeKeyEventMessage(0x01020304, 0xA0B0C0D0, config);
    // Deciphering with the same key must give back the plain tick and code.
    XteaDecipherBytes(message.data(), config.eventKey.data());
    EXPECT_EQ(LoadLe32(message.data()), 0x01020304u);
    EXPECT_EQ(LoadLe32(message.data() + 4), 0xA0B0C0D0u);
}

TEST(KeyEventMessage, ReaderAcceptsOnlyFreshMessagesWithAnEventCode) {
    const KeyEventConfig config = TestConfig();
    KeyEventConfig otherKey = TestConfig();
    // One flipped key bit makes the message decipher to other bytes, so it is refused.
    otherKey.eventKey[0] ^= 1;
    const uint32_t now = 1000000;
    struct Case {
        const char* what;
        uint32_t tick;
        uint32_t code;
        const KeyEventConfig* key;
        bool valid;
    };
    // 4999 ms is the oldest accepted age and 5000 ms the first refused; a tick 1 ms ahead is
    // refused as well.
    const Case cases[] = {
        {"connected, 0 ms", now, config.keyConnectedCode, &config, true},
        {"disconnected, 0 ms", now, config.keyDisconnectedCode, &config, true},
        {"4999 ms old", now - 4999, config.keyDisconnectedCode, &config, true},
        {"5000 ms old", now - 5000, config.keyDisconnectedCode, &config, false},
        {"a day old", now - 86400, config.keyConnectedCode, &config, false},
        {"1 ms ahead", now + 1, config.keyConnectedCode, &config, false},
        {"another code", now, 12345, &config, false},
        {"another key", now, config.keyConnectedCode, &otherKey, false},
    };
    for (const Case& c : cases) {
        const KeyEventMessage message = ComposeKeyEventMessage(c.tick, c.code, *c.key);
        const auto code = CheckKeyEventMessage(message.data(), message.size(), now, config);
        EXPECT_EQ(code.has_value(), c.valid) << c.what;
        if (c.valid) {
            EXPECT_EQ(*code, c.code) << c.what;
        }
    }
}

TEST(KeyEventMessage, AgeIsTakenAcrossTheWrapOfTheTickCount) {
    const KeyEventConfig config = TestConfig();
    const KeyEventMessage message =
        ComposeKeyEventMessage(0xFFFFFF00, config.keyConnectedCode, config);
    // The age is taken modulo 2^32: from 0xFFFFFF00 to 0x100 is 0x200 = 512 ms and is accepted,
    // while to 0x1300 it is 0x1400 = 5120 ms, over the limit.
    EXPECT_TRUE(CheckKeyEventMessage(message.data(), message.size(), 0x00000100, config));
    EXPECT_FALSE(CheckKeyEventMessage(message.data(), message.size(), 0x00001300, config));
}

TEST(KeyEventMessage, OnlyEightBytesAreAMessage) {
    const KeyEventConfig config = TestConfig();
    const KeyEventMessage message = ComposeKeyEventMessage(7, config.keyConnectedCode, config);
    uint8_t nine[9] = {};
    std::copy(message.begin(), message.end(), nine);
    // The length argument decides, not the buffer: the same bytes pass with length 8 and fail with
    // 7, 9 or 0.
    EXPECT_FALSE(CheckKeyEventMessage(message.data(), 7, 7, config));
    EXPECT_FALSE(CheckKeyEventMessage(nine, 9, 7, config));
    EXPECT_FALSE(CheckKeyEventMessage(nine, 0, 7, config));
    EXPECT_TRUE(CheckKeyEventMessage(nine, 8, 7, config));
}

}  // namespace
}  // namespace tv
