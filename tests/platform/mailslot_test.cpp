/*
 * Tests the portable mailslot contract. A reader creates a name once with Mailslot::Create, and
 * writers can open it with MailslotWriter::OpenExisting only while that reader lives. Each Write
 * arrives as one whole message, in order, and Interrupt ends reads. Every test uses kName, so each
 * relies on the previous test's slot being destroyed at its end.
 */
#include "tv/platform/mailslot.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/bounded_thread.h"
#include "tv/platform/clock.h"

namespace tv::platform {
namespace {

const std::string kName = "\\\\.\\mailslot\\tvprobe_test\\000000001";

// Opens a writer for each message and drops it after writing; returns false if no slot of that
// name exists or if the write fails.
bool Write(const std::string& name, const std::vector<uint8_t>& message) {
    auto writer = MailslotWriter::OpenExisting(name);
    return writer && writer->Write(message.data(), message.size());
}

TEST(Mailslot, MessageWrittenIsReadWhole) {
    auto slot = Mailslot::Create(kName, 128);
    ASSERT_TRUE(slot);
    const std::vector<uint8_t> first = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> second = {9, 0, 9};
    ASSERT_TRUE(Write(kName, first));
    ASSERT_TRUE(Write(kName, second));
    uint8_t buffer[128];
    // The messages come back in write order, each in one read with its own length: 8 bytes, then
    // 3.
    for (const auto& expected : {first, second}) {
        const MailslotReadResult read = slot->Read(buffer, sizeof(buffer));
        ASSERT_EQ(read.status, MailslotReadStatus::kMessage);
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + read.length), expected);
    }
}

TEST(Mailslot, OpeningForWritingNeedsACreator) {
    EXPECT_FALSE(MailslotWriter::OpenExisting(kName));
    {
        auto slot = Mailslot::Create(kName, 128);
        ASSERT_TRUE(slot);
        EXPECT_TRUE(MailslotWriter::OpenExisting(kName));
    }
    // Once the slot is destroyed, the name can no longer be opened for writing.
    EXPECT_FALSE(MailslotWriter::OpenExisting(kName));
}

TEST(Mailslot, NameIsCreatedOnce) {
    auto slot = Mailslot::Create(kName, 128);
    ASSERT_TRUE(slot);
    EXPECT_FALSE(Mailslot::Create(kName, 128));
}

TEST(Mailslot, LongMessageDoesNotHoldUpTheNextOne) {
    auto slot = Mailslot::Create(kName, 128);
    ASSERT_TRUE(slot);
    const std::vector<uint8_t> longer(200, 'x');
    const std::vector<uint8_t> next = {1, 2, 3, 4, 5, 6, 7, 8};
    Write(kName, longer);  // Windows refuses it; Wine takes it and returns it cut short
    ASSERT_TRUE(Write(kName, next));
    uint8_t buffer[128];
    MailslotReadResult read = slot->Read(buffer, sizeof(buffer));
    // If the first read is not the 8-byte message, it is the leftover of the long one: it may
    // carry any status except kFailed or kEnded, and the read after it must give the 8-byte
    // message.
    if (read.length != next.size()) {
        EXPECT_NE(read.status, MailslotReadStatus::kFailed);
        EXPECT_NE(read.status, MailslotReadStatus::kEnded);
        read = slot->Read(buffer, sizeof(buffer));
    }
    ASSERT_EQ(read.status, MailslotReadStatus::kMessage);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + read.length), next);
}

TEST(Mailslot, InterruptEndsAWaitingAndEveryLaterRead) {
    auto slot = Mailslot::Create(kName, 128);
    ASSERT_TRUE(slot);
    MailslotReadResult pending;
    test::BoundedThread reader([&] {
        uint8_t buffer[128];
        pending = slot->Read(buffer, sizeof(buffer));
    });
    // The pause lets the reader thread reach its blocking Read before Interrupt; the final check
    // also needs a read made after Interrupt to report kEnded.
    SleepMs(50);
    slot->Interrupt();
    reader.Join("the interrupt to end the waiting read");
    EXPECT_EQ(pending.status, MailslotReadStatus::kEnded);
    uint8_t buffer[128];
    EXPECT_EQ(slot->Read(buffer, sizeof(buffer)).status, MailslotReadStatus::kEnded);
}

}  // namespace
}  // namespace tv::platform
