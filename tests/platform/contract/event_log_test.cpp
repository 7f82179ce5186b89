/*
 * Checks WriteEventLog on any machine. On the simulated one it also checks the tab-separated file
 * written: time, source, type, event number, then the strings in one field.
 */
#include "tv/platform/event_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "test_host.h"
#include "tv/platform/clock.h"

namespace tv::platform {
namespace {

// Writing with two strings, with none and with one must each succeed.
TEST(EventLogTest, ServiceFailureEventIsWritten) {
    EXPECT_TRUE(
        WriteEventLog("TvWarden", EventType::Error, 0, {"TvWarden", "Service Start failed : 5"}));
    EXPECT_TRUE(WriteEventLog("TvWarden", EventType::Warning, 7, {}));
    EXPECT_TRUE(WriteEventLog("TvWarden", EventType::Information, 1, {"one"}));
}

// The simulated machine's event log is read by tvmachine and the end-to-end tests, one record
// per line.
TEST(EventLogTest, SimulatedRecordsAreOneLineEach) {
    if (!contract::SimulatedMachine()) {
        GTEST_SKIP() << "event log file of the simulated machine";
    }
    // Recorded times are Unix seconds, none earlier than this.
    const int64_t before = UnixTimeSeconds();
    ASSERT_TRUE(
        WriteEventLog("TvWarden", EventType::Error, 0, {"TvWarden", "Service Start failed : 2a"}));
    ASSERT_TRUE(WriteEventLog("TvWarden", EventType::Warning, 12, {"forged\n1\tx\terror\t0\ty"}));
    ASSERT_TRUE(WriteEventLog("Logprov", EventType::Information, 3, {}));

    // TV_MACHINE names the simulated machine's folder; this code runs only on that machine.
    std::ifstream in(std::string(std::getenv("TV_MACHINE")) + "/eventlog");
    std::vector<std::vector<std::string>> records;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) {
            fields.push_back(field);
        }
        records.push_back(fields);
    }
    ASSERT_EQ(records.size(), 3u);
    for (const auto& r : records) {
        ASSERT_GE(r.size(), 4u);
        EXPECT_GE(std::stoll(r[0]), before);
    }
    // Several strings are joined with " | " into the last field.
    EXPECT_EQ(records[0], (std::vector<std::string>{records[0][0], "TvWarden", "error", "0",
                                                    "TvWarden | Service Start failed : 2a"}));
    // A newline or tab inside a string becomes a blank, so one string cannot start a new record or
    // add fields.
    EXPECT_EQ(records[1], (std::vector<std::string>{records[1][0], "TvWarden", "warning", "12",
                                                    "forged 1 x error 0 y"}));
    // With no strings the record ends after the event number.
    EXPECT_EQ(records[2], (std::vector<std::string>{records[2][0], "Logprov", "information", "3"}));
}

}  // namespace
}  // namespace tv::platform
