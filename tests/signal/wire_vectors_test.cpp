// Key notices and key event messages as an independent writer lays them out
// (tests/interop/wire_vectors.py), under the shipped NoticeChannelKey and EventKey.

#include <gtest/gtest.h>

#include "core/events/key_event_message.h"
#include "signal/key_notice.h"
#include "tests/interop/wire_vectors.h"

namespace tv {
namespace {

// Turns a hex vector into a read, finds the notice after the header bytes and opens it under the
// shipped notice key. A read with no notice is recorded as a failure and yields None, so the
// caller's check fails too.
NoticeWord OpenVector(const char* hex, size_t header) {
    const auto read = vectors::Bytes(hex);
    auto notice = LocateKeyNotice(read, header);
    if (!notice) {
        ADD_FAILURE() << "no notice in " << hex;
        return NoticeWord::None;
    }
    const auto keyBytes = vectors::Bytes(vectors::kNoticeChannelKey);
    ByteBuffer key;
    key.assign(uint32_t(keyBytes.size()), keyBytes.data());
    return OpenKeyNotice(*notice, key);
}

TEST(KeyNoticeVector, NoticesOfTheTablesOpenToTheirWords) {
    EXPECT_EQ(OpenVector(vectors::kDisconnectedNotice, 8), NoticeWord::Disconnected);
    // This vector has no header before its fields, while the other has 8 bytes.
    EXPECT_EQ(OpenVector(vectors::kRdtDisconnectedNotice, 0), NoticeWord::RDTDisconnected);
}

TEST(KeyEventMessageVector, WrittenAndReadAsTheTablesLayItOut) {
    KeyEventConfig config;
    const auto key = vectors::Bytes(vectors::kEventKey);
    std::copy(key.begin(), key.end(), config.eventKey.begin());
    // Only the disconnected code appears in the vector; the connected code is set one below it so
    // that the two differ.
    config.keyConnectedCode = vectors::kKeyDisconnectedCode - 1;
    config.keyDisconnectedCode = vectors::kKeyDisconnectedCode;

    const KeyEventMessage message =
        ComposeKeyEventMessage(vectors::kEventTick, vectors::kKeyDisconnectedCode, config);
    EXPECT_EQ(std::vector<uint8_t>(message.begin(), message.end()),
              vectors::Bytes(vectors::kKeyEventMessage));

    const auto sent = vectors::Bytes(vectors::kKeyEventMessage);
    // Checked 4999 ticks after it was composed, the message is still accepted and gives back its
    // code.
    EXPECT_EQ(CheckKeyEventMessage(sent.data(), sent.size(), vectors::kEventTick + 4999, config),
              vectors::kKeyDisconnectedCode);
}

}  // namespace
}  // namespace tv
