/*
 * Checks the key event mailslot names and delivery to them. A name joins a per-entry base with the
 * session id as nine zero-padded digits. NotifyMailslots writes one message to each existing
 * mailslot of the current session, and SendKeyEvent sends messages that check as fresh against a
 * tick count read afterwards.
 */
#include "core/events/key_event_mailslots.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "tv/platform/clock.h"
#include "tv/platform/mailslot.h"
#include "tv/platform/session_self.h"

namespace tv {
namespace {

using platform::Mailslot;
using platform::MailslotReadStatus;

KeyEventConfig TestConfig() {
    KeyEventConfig config;
    config.eventKey.fill(0x5A);
    config.keyConnectedCode = 1001;
    config.keyDisconnectedCode = 1002;
    return config;
}

// The messages waiting in a mailslot, read up to a marker this test writes last.
std::vector<std::vector<uint8_t>> Drain(Mailslot& slot, const std::string& name) {
    // The marker is written last, so reading up to it takes every earlier message and stops
    // without waiting on an empty mailslot.
    const uint8_t marker[] = {'e', 'n', 'd'};
    platform::MailslotWriter::OpenExisting(name)->Write(marker, sizeof(marker));
    std::vector<std::vector<uint8_t>> messages;
    uint8_t buffer[128];
    for (;;) {
        const auto read = slot.Read(buffer, sizeof(buffer));
        // Any status other than a message before the marker means a message went missing.
        if (read.status != MailslotReadStatus::kMessage) {
            ADD_FAILURE() << "read ended before the marker";
            return messages;
        }
        std::vector<uint8_t> message(buffer, buffer + read.length);
        if (message == std::vector<uint8_t>(std::begin(marker), std::end(marker))) {
            return messages;
        }
        messages.push_back(message);
    }
}

TEST(KeyEventMailslots, NamesCarryTheSessionInNineDigits) {
    EXPECT_EQ(KeyEventMailslotName(0, 12), "\\\\.\\mailslot\\tolvane2_vonel\\000000012");
    EXPECT_EQ(KeyEventMailslotName(1, 12), "\\\\.\\mailslot\\tvquillet_vonel\\000000012");
    EXPECT_EQ(KeyEventMailslotName(2, 12), "\\\\.\\mailslot\\tvdialset_vonel\\000000012");
    EXPECT_EQ(KeyEventMailslotName(3, 3), "\\\\.\\mailslot\\tvwarden2_vonel\\000000003");
    EXPECT_EQ(KeyEventMailslotName(4, 0), "\\\\.\\mailslot\\test_vonel\\000000000");
    // The largest nine-digit session fills the field without padding.
    EXPECT_EQ(KeyEventMailslotName(3, 123456789), "\\\\.\\mailslot\\tvwarden2_vonel\\123456789");
}

TEST(KeyEventMailslots, EachExistingMailslotGetsTheMessageOnce) {
    // No readers, only the warden entry, all five entries, and entries 0 and 4 alone; absent
    // mailslots must not stop delivery to the others.
    const std::set<size_t> readerSets[] = {{}, {kWardenMailslotEntry}, {0, 1, 2, 3, 4}, {0, 4}};
    const uint32_t session = platform::CurrentSessionId();
    for (const auto& readers : readerSets) {
        // One slot per entry; entries not in the set stay null and are never drained.
        std::vector<std::unique_ptr<Mailslot>> slots(std::size(kKeyEventMailslots));
        for (size_t entry : readers) {
            slots[entry] = Mailslot::Create(KeyEventMailslotName(entry, session), 128);
            ASSERT_TRUE(slots[entry]);
        }
        const KeyEventMessage message = {1, 2, 3, 4, 5, 6, 7, 8};
        NotifyMailslots(message);
        for (size_t entry : readers) {
            const auto got = Drain(*slots[entry], KeyEventMailslotName(entry, session));
            // Exactly once, since a duplicate would show up before the marker.
            ASSERT_EQ(got.size(), 1u) << entry;
            EXPECT_EQ(got[0], std::vector<uint8_t>(message.begin(), message.end()));
        }
    }
}

TEST(KeyEventMailslots, EventsArriveInOrderEachWithItsOwnTickCount) {
    const KeyEventConfig config = TestConfig();
    const std::string name =
        KeyEventMailslotName(kWardenMailslotEntry, platform::CurrentSessionId());
    auto slot = Mailslot::Create(name, 128);
    ASSERT_TRUE(slot);
    SendKeyEvent(config, config.keyDisconnectedCode);
    SendKeyEvent(config, config.keyConnectedCode);
    const auto got = Drain(*slot, name);
    ASSERT_EQ(got.size(), 2u);
    // now is read after both sends, so each message is at most a few ms old and passes the
    // freshness check.
    const uint32_t now = platform::TickCount();
    // Order and content: the first message decodes to the disconnected code and the second to the
    // connected one.
    EXPECT_EQ(CheckKeyEventMessage(got[0].data(), got[0].size(), now, config),
              config.keyDisconnectedCode);
    EXPECT_EQ(CheckKeyEventMessage(got[1].data(), got[1].size(), now, config),
              config.keyConnectedCode);
}

}  // namespace
}  // namespace tv
