/*
 * Drives HandleDatagram with an Intake recorder whose three actions count sender checks, log the
 * sessions asked about and collect queued records; fields set before the call choose what each
 * action answers. A "ping" tag in any letter case parses a logon record, queues it and answers
 * "pong". A "req5" tag asks about a session and answers "admn" or "user". Any other datagram comes
 * back unchanged. The tests also pin the order of checks: a malformed record is refused before the
 * sender is looked at, and a datagram longer than kIntakeBufferBytes gets no answer.
 */
#include "service/intake_datagram.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/service/logon_record_writer.h"

namespace tv::service {
namespace {

using test::ComposeLogonRecord;

std::vector<uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Actions that record what the handler asked for.
struct Intake {
    bool senderIsSystem = true;
    // Left empty, the session query has no answer, and the handler then returns its whole receive
    // buffer (see AdministratorQuery).
    std::optional<bool> administrator;
    bool queueAccepts = true;
    int senderChecks = 0;
    std::vector<uint32_t> queriedSessions;
    std::vector<LogonRecord> jobs;

    // Each lambda captures this, so the returned actions must not outlive the Intake. They are
    // given in the order sender check, session query, job submit.
    IntakeActions Actions() {
        return {
            [this] {
                ++senderChecks;
                return senderIsSystem;
            },
            [this](uint32_t session) {
                queriedSessions.push_back(session);
                return administrator;
            },
            [this](LogonRecord record) {
                jobs.push_back(std::move(record));
                return queueAccepts;
            },
        };
    }

    std::optional<std::vector<uint8_t>> Handle(const std::vector<uint8_t>& datagram) {
        return HandleDatagram(datagram, Actions());
    }
};

// The "req5" tag is followed by the session as four little-endian bytes; for example, 0x01020304
// gives 04 03 02 01.
std::vector<uint8_t> Query(uint32_t session) {
    std::vector<uint8_t> bytes = Bytes("req5");
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(uint8_t(session >> shift));
    }
    return bytes;
}

TEST(IntakeDatagram, LogonRecordTagIgnoresCase) {
    for (const char* tag : {"ping", "PING", "Ping", "pInG"}) {
        Intake intake;
        auto datagram = ComposeLogonRecord({"5555w", 3, "S-1-5-21-7", "VONEL"});
        // Only the four tag bytes are overwritten, so the lengths and texts stay as composed.
        std::copy_n(tag, 4, datagram.begin());
        EXPECT_EQ(intake.Handle(datagram), Bytes("pong")) << tag;
        ASSERT_EQ(intake.jobs.size(), 1u) << tag;
        EXPECT_EQ(intake.jobs[0].SerNr, "5555w");
        EXPECT_EQ(intake.jobs[0].SlotNo, 3);
    }
}

TEST(IntakeDatagram, BarePingStartsAJobWithEmptyTexts) {
    Intake intake;
    EXPECT_EQ(intake.Handle(Bytes("ping")), Bytes("pong"));
    ASSERT_EQ(intake.jobs.size(), 1u);
    EXPECT_EQ(intake.jobs[0].szSid, "");
}

TEST(IntakeDatagram, RecordsAreTakenOnlyFromLocalSystemAndWithinTheLimits) {
    Intake notSystem;
    notSystem.senderIsSystem = false;
    EXPECT_FALSE(notSystem.Handle(ComposeLogonRecord({"1", 1, "S-1-5-21-7", "D"})));
    EXPECT_FALSE(notSystem.Handle(Query(1)));
    EXPECT_TRUE(notSystem.jobs.empty());
    EXPECT_TRUE(notSystem.queriedSessions.empty());

    Intake badLengths;
    // A 16-byte serial is one past the longest serial the parser accepts (15), so the record is
    // refused.
    EXPECT_FALSE(badLengths.Handle(ComposeLogonRecord({std::string(16, '1'), 1, "S", "D"})));
    EXPECT_TRUE(badLengths.jobs.empty());
    // Malformed records cost no look at the sender.
    EXPECT_EQ(badLengths.senderChecks, 0);

    Intake full;
    full.queueAccepts = false;
    // The record is well formed and comes from the system, so the empty answer is due only to the
    // queue's refusal.
    EXPECT_FALSE(full.Handle(ComposeLogonRecord({"1", 1, "S-1-5-21-7", "D"})));
}

TEST(IntakeDatagram, AdministratorQuery) {
    Intake admin;
    admin.administrator = true;
    EXPECT_EQ(admin.Handle(Query(3)), Bytes("admn"));
    EXPECT_EQ(admin.queriedSessions, std::vector<uint32_t>{3});

    Intake user;
    user.administrator = false;
    // The tag is also upper case here. A session with four distinct bytes shows that they are read
    // back in little-endian order.
    auto upper = Query(0x01020304);
    std::copy_n("REQ5", 4, upper.begin());
    EXPECT_EQ(user.Handle(upper), Bytes("user"));
    EXPECT_EQ(user.queriedSessions, std::vector<uint32_t>{0x01020304});

    // No user token: the whole receive buffer comes back.
    Intake nobody;
    // administrator is left unset, so the query action returns nullopt.
    auto answer = nobody.Handle(Query(0));
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->size(), kIntakeBufferBytes);
    // The first 8 bytes are the query as it arrived; every byte after them is zero.
    EXPECT_EQ(std::vector<uint8_t>(answer->begin(), answer->begin() + 8), Query(0));
    EXPECT_TRUE(std::all_of(answer->begin() + 8, answer->end(), [](uint8_t b) { return b == 0; }));

    // A query without its number asks for session 0.
    Intake shortQuery;
    shortQuery.administrator = false;
    // Only one byte follows the tag. 0x07 lands in the low byte and the three missing bytes read
    // as zero, so session 7 is asked about.
    EXPECT_EQ(shortQuery.Handle(Bytes("req5\x07")), Bytes("user"));
    EXPECT_EQ(shortQuery.queriedSessions, std::vector<uint32_t>{7});
}

TEST(IntakeDatagram, OtherDatagramsAreEchoed) {
    // None of these is a full "ping" or "req5" tag; the last is exactly kIntakeBufferBytes long.
    // Each is echoed without checking the sender.
    const std::vector<std::vector<uint8_t>> datagrams = {
        {},           Bytes("p"),
        Bytes("pin"), Bytes("pong"),
        Bytes("req"), std::vector<uint8_t>(kIntakeBufferBytes, 0xAB),
    };
    for (const auto& datagram : datagrams) {
        Intake intake;
        EXPECT_EQ(intake.Handle(datagram), datagram);
        EXPECT_EQ(intake.senderChecks, 0);
        EXPECT_TRUE(intake.jobs.empty());
    }
}

// One byte past the buffer gets no answer, unlike the full-size datagram above, which is echoed.
TEST(IntakeDatagram, LongerThanTheBufferIsNotAnswered) {
    Intake intake;
    EXPECT_FALSE(intake.Handle(std::vector<uint8_t>(kIntakeBufferBytes + 1, 'x')));
}

}  // namespace
}  // namespace tv::service
