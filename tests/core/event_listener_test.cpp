/*
 * Exercises the mailslot reader and the listener that runs it on a thread. detectEvent reads
 * messages from a mailslot and skips any that fail the check. On the first valid key event it
 * calls its owner's refresh callback, then the decision callback with the number the refresh
 * returned, and prints "thread exiting.." as it ends. EventListener::Start creates the mailslot
 * and starts the reader, Stop ends a waiting reader, and the mailslot lives until the listener is
 * destroyed.
 */
#include "core/events/event_listener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "core/events/key_event_mailslots.h"
#include "tests/support/bounded_thread.h"
#include "tests/support/test_machine.h"
#include "tv/platform/clock.h"
#include "tv/platform/session_self.h"

namespace tv {
namespace {

using platform::Mailslot;
using platform::MailslotWriter;

KeyEventConfig TestConfig() {
    KeyEventConfig config;
    // Key bytes i*7+1 (1, 8, 15, …), so no two bytes are alike.
    for (size_t i = 0; i < config.eventKey.size(); ++i) {
        config.eventKey[i] = uint8_t(i * 7 + 1);
    }
    config.keyConnectedCode = 0x00C0FFEE;
    config.keyDisconnectedCode = 0x00DEAD00;
    return config;
}

// Counts the reader's calls into its owner; the list has `entries` keys.
struct OwnerCalls {
    std::atomic<int> refreshes{0};
    std::atomic<int> decisions{0};
    std::atomic<int> decidedOn{-1};
    uint32_t refreshMs = 0;

    // Refresh sleeps refreshMs, then counts itself and reports `entries` keys; decision records
    // the count it was given and answers 1.
    EventListenerOwner Owner(int entries) {
        return {[this, entries] {
                    platform::SleepMs(refreshMs);
                    ++refreshes;
                    return entries;
                },
                [this](int count) {
                    decidedOn = count;
                    ++decisions;
                    return 1;
                }};
    }

    // Polls every 10 ms for up to 500 tries, about 5 s, and is true only when exactly one decision
    // was made.
    bool WaitForDecision() const {
        for (int i = 0; i < 500 && decisions == 0; ++i) {
            platform::SleepMs(10);
        }
        return decisions == 1;
    }
};

std::string WardenMailslot() {
    return KeyEventMailslotName(kWardenMailslotEntry, platform::CurrentSessionId());
}

void Put(const std::string& name, const std::vector<uint8_t>& message) {
    auto writer = MailslotWriter::OpenExisting(name);
    // ASSERT in a void helper stops only this helper, not the calling test.
    ASSERT_TRUE(writer);
    writer->Write(message.data(), message.size());
}

std::vector<uint8_t> Message(uint32_t tick, uint32_t code, const KeyEventConfig& config) {
    const KeyEventMessage message = ComposeKeyEventMessage(tick, code, config);
    return {message.begin(), message.end()};
}

TEST(DetectEvent, ActsOnTheFirstValidMessageOnlyAndEnds) {
    const KeyEventConfig config = TestConfig();
    KeyEventConfig otherKey = TestConfig();
    otherKey.eventKey[15] ^= 0x80;
    for (uint32_t code : {config.keyConnectedCode, config.keyDisconnectedCode}) {
        auto slot = Mailslot::Create(WardenMailslot(), kEventReadBufferSize);
        ASSERT_TRUE(slot);
        const uint32_t now = platform::TickCount();
        const std::vector<uint8_t> valid = Message(now, code, config);
        // The invalid messages come first: 7 bytes, 9 and 200 bytes of zeros, one under another
        // key, one 60 s old, and one whose code is no event code. The reader must skip each of
        // them.
        Put(WardenMailslot(), std::vector<uint8_t>(valid.begin(), valid.begin() + 7));
        Put(WardenMailslot(), std::vector<uint8_t>(9, 0));
        Put(WardenMailslot(), std::vector<uint8_t>(200, 0));
        Put(WardenMailslot(), Message(now, code, otherKey));
        Put(WardenMailslot(), Message(now - 60000, code, config));
        Put(WardenMailslot(), Message(now, 42, config));
        // The valid message is queued twice to show the reader stops after the first.
        Put(WardenMailslot(), valid);
        Put(WardenMailslot(), valid);

        OwnerCalls calls;
        const EventListenerOwner owner = calls.Owner(3);
        testing::internal::CaptureStdout();
        {
            test::BoundedScope bound("the reader to act on the first valid message and end");
            // The reader gets the mailslot, the config and the owner, and returns 0 once it has
            // acted.
            EXPECT_EQ(detectEvent({slot.get(), &config, &owner}), 0);
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "thread exiting..\n");
        // One refresh and one decision, and the decision gets the 3 that the Owner(3) refresh
        // returned.
        EXPECT_EQ(calls.refreshes, 1);
        EXPECT_EQ(calls.decisions, 1);
        EXPECT_EQ(calls.decidedOn, 3);

        // The second valid message is left unread.
        uint8_t buffer[kEventReadBufferSize];
        const auto left = slot->Read(buffer, sizeof(buffer));
        EXPECT_EQ(left.status, platform::MailslotReadStatus::kMessage);
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + left.length), valid);
    }
}

TEST(DetectEvent, InterruptedReaderEndsWithoutCallingItsOwner) {
    const KeyEventConfig config = TestConfig();
    auto slot = Mailslot::Create(WardenMailslot(), kEventReadBufferSize);
    ASSERT_TRUE(slot);
    OwnerCalls calls;
    const EventListenerOwner owner = calls.Owner(1);
    // Interrupted before the reader starts, so the reader must end without calling the owner.
    slot->Interrupt();
    testing::internal::CaptureStdout();
    {
        test::BoundedScope bound("the interrupted reader to end");
        EXPECT_EQ(detectEvent({slot.get(), &config, &owner}), 0);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "thread exiting..\n");
    EXPECT_EQ(calls.refreshes, 0);
    EXPECT_EQ(calls.decisions, 0);
}

TEST(EventListener, ReaderThreadHandsAKeyEventToItsOwner) {
    const KeyEventConfig config = TestConfig();
    OwnerCalls calls;
    // Owner(0) makes refresh report 0, and the decision must see that 0.
    auto listener = EventListener::Start(WardenMailslot(), config, calls.Owner(0));
    ASSERT_TRUE(listener);
    SendKeyEvent(config, config.keyDisconnectedCode);
    EXPECT_TRUE(calls.WaitForDecision());
    EXPECT_EQ(calls.decidedOn, 0);
}

TEST(EventListener, StopEndsAWaitingReader) {
    OwnerCalls calls;
    auto listener = EventListener::Start(WardenMailslot(), TestConfig(), calls.Owner(1));
    ASSERT_TRUE(listener);
    // Gives the thread time to reach its wait before Stop.
    platform::SleepMs(20);
    listener->Stop();
    EXPECT_EQ(calls.refreshes, 0);
    // The mailslot stays until the listener goes.
    EXPECT_TRUE(MailslotWriter::OpenExisting(WardenMailslot()));
    listener.reset();
    EXPECT_FALSE(MailslotWriter::OpenExisting(WardenMailslot()));
}

TEST(EventListener, StopWaitsForTheOwnersCallsToFinish) {
    const KeyEventConfig config = TestConfig();
    OwnerCalls calls;
    // A 300 ms refresh keeps the reader inside the owner's calls when Stop is called.
    calls.refreshMs = 300;
    auto listener = EventListener::Start(WardenMailslot(), config, calls.Owner(2));
    ASSERT_TRUE(listener);
    SendKeyEvent(config, config.keyConnectedCode);
    // Waits up to about 500 ms; the refresh counter only rises after the 300 ms sleep.
    for (int i = 0; i < 500 && calls.refreshes == 0 && calls.decisions == 0; ++i) {
        platform::SleepMs(1);
    }
    listener->Stop();
    // Equal counts mean Stop did not return between a refresh and its decision.
    EXPECT_EQ(calls.refreshes, calls.decisions);
}

TEST(EventListener, OneListenerPerMailslot) {
    OwnerCalls calls;
    auto first = EventListener::Start(WardenMailslot(), TestConfig(), calls.Owner(1));
    ASSERT_TRUE(first);
    // A second Start on a name already in use answers empty while the first listener lives.
    EXPECT_FALSE(EventListener::Start(WardenMailslot(), TestConfig(), calls.Owner(1)));
}

TEST(StartEventListener, KeyfillFormStartsNothing) {
    OwnerCalls calls;
    // kNone starts no listener and creates no mailslot.
    EXPECT_FALSE(StartEventListener(EventListenerForm::kNone, calls.Owner(1)));
    EXPECT_FALSE(MailslotWriter::OpenExisting(WardenMailslot()));
}

#ifndef _WIN32

void SetEventSettings() {
    // EventKey is 32 hex digits giving the bytes 0 to 15; the disconnected code 4294967295 is the
    // largest 32-bit value and carries a trailing newline.
    test::SetSetting("EventKey", "000102030405060708090a0b0c0d0e0f");
    test::SetSetting("KeyConnectedCode", "17");
    test::SetSetting("KeyDisconnectedCode", "4294967295\n");
}

TEST(KeyEventSettings, AreReadFromTheInstallation) {
    SetEventSettings();
    const auto config = LoadKeyEventConfig();
    ASSERT_TRUE(config);
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(config->eventKey[i], i);
    }
    EXPECT_EQ(config->keyConnectedCode, 17u);
    EXPECT_EQ(config->keyDisconnectedCode, 4294967295u);
}

TEST(KeyEventSettings, MissingOrMalformedGiveNothing) {
    // Each fault spoils one setting: a key of 15 or 17 bytes, a non-hex digit, a negative code,
    // and 2^32, one beyond 32 bits.
    const std::pair<const char*, const char*> faults[] = {
        {"EventKey", "000102030405060708090a0b0c0d0e"},
        {"EventKey", "000102030405060708090a0b0c0d0e0f00"},
        {"EventKey", "zz0102030405060708090a0b0c0d0e0f"},
        {"KeyConnectedCode", "-1"},
        {"KeyDisconnectedCode", "4294967296"},
    };
    for (const auto& [name, value] : faults) {
        // The settings are rewritten whole each round, so only one of them is bad at a time.
        SetEventSettings();
        test::SetSetting(name, value);
        EXPECT_FALSE(LoadKeyEventConfig()) << name << "=" << value;
    }
    for (const char* name : {"EventKey", "KeyConnectedCode", "KeyDisconnectedCode"}) {
        SetEventSettings();
        test::RemoveSetting(name);
        EXPECT_FALSE(LoadKeyEventConfig()) << name;
    }
}

TEST(StartEventListener, WardenFormReadsTheMailslotOfItsSession) {
    SetEventSettings();
    ::setenv("TV_SESSION", "3", 1);
    OwnerCalls calls;
    auto listener = StartEventListener(EventListenerForm::kWarden, calls.Owner(5));
    ASSERT_TRUE(listener);
    EXPECT_TRUE(MailslotWriter::OpenExisting("\\\\.\\mailslot\\tvwarden2_vonel\\000000003"));
    // 17 is the KeyConnectedCode set above.
    SendKeyEvent(*LoadKeyEventConfig(), 17);
    EXPECT_TRUE(calls.WaitForDecision());
    EXPECT_EQ(calls.decidedOn, 5);
    ::unsetenv("TV_SESSION");
}

TEST(StartEventListener, WardenFormWithoutSettingsStartsNothing) {
    SetEventSettings();
    test::RemoveSetting("EventKey");
    OwnerCalls calls;
    EXPECT_FALSE(StartEventListener(EventListenerForm::kWarden, calls.Owner(1)));
    // Without EventKey the settings are incomplete, so no mailslot is created.
    EXPECT_FALSE(MailslotWriter::OpenExisting(WardenMailslot()));
}

#endif

}  // namespace
}  // namespace tv
