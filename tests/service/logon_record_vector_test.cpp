// The logon record and the administrator query as an independent writer lays them out
// (tests/interop/wire_vectors.py): the service must read those bytes. The service writes no
// records; the logon component does (on the simulated machine its stand-in logonstub), and the
// tests' own composer, which makes the records of the other service tests, must make the same.

#include <gtest/gtest.h>

#include "service/intake_datagram.h"
#include "service/logon_record.h"
#include "tests/interop/wire_vectors.h"
#include "tests/service/logon_record_writer.h"

namespace tv::service {
namespace {

using test::ComposeLogonRecord;

std::vector<uint8_t> Text(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(LogonRecordVector, ReadAndWrittenAsTheTablesLayItOut) {
    const auto record = vectors::Bytes(vectors::kLogonRecord);
    auto parsed = ParseLogonRecord(record);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->SerNr, vectors::kRecordSerial);
    EXPECT_EQ(parsed->SlotNo, vectors::kRecordSlot);
    EXPECT_EQ(parsed->szSid, vectors::kRecordSid);
    EXPECT_EQ(parsed->szDomain, vectors::kRecordDomain);

    EXPECT_EQ(ComposeLogonRecord({vectors::kRecordSerial, vectors::kRecordSlot, vectors::kRecordSid,
                                  vectors::kRecordDomain}),
              record);
}

TEST(LogonRecordVector, IntakeAnswersTheRecordAndTheQuery) {
    std::vector<LogonRecord> jobs;
    std::vector<uint32_t> queried;
    const IntakeActions actions{
        [] { return true; },
        [&](uint32_t session) {
            queried.push_back(session);
            return std::optional<bool>(true);
        },
        [&](LogonRecord record) {
            jobs.push_back(std::move(record));
            return true;
        },
    };
    EXPECT_EQ(HandleDatagram(vectors::Bytes(vectors::kLogonRecord), actions), Text("pong"));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].SerNr, vectors::kRecordSerial);
    EXPECT_EQ(jobs[0].szDomain, vectors::kRecordDomain);

    EXPECT_EQ(HandleDatagram(vectors::Bytes(vectors::kAdministratorQuery), actions), Text("admn"));
    EXPECT_EQ(queried, std::vector<uint32_t>{vectors::kQuerySession});
}

}  // namespace
}  // namespace tv::service
