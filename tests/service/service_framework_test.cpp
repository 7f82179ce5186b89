// The service framework against a recorder of its status reports and the machine's event log.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "service/sample_service.h"
#include "service/service_base.h"
#include "tests/support/test_machine.h"
#include "tv/platform/clock.h"

namespace tv::service {
namespace {

using platform::ServiceState;

// One status report, kept as its state, exit code and checkpoint.
struct Report {
    ServiceState state;
    uint32_t exitCode;
    uint32_t checkPoint;
};

// Global so that the plain function Record, installed as the report sink, can reach it; each
// fixture clears it in SetUp.
std::vector<Report> g_reports;

// Replaces the platform's status report: it records the report and always answers success.
bool Record(platform::ServiceStatusHandle, const platform::ServiceStatus& status) {
    g_reports.push_back({status.currentState, status.win32ExitCode, status.checkPoint});
    return true;
}

// What each operation does: nothing, throw an error code, or throw something else.
struct Failure {
    // When set, the operation throws this uint32_t, which the framework handles as an error code.
    std::optional<uint32_t> code;
    bool other = false;

    // A code takes precedence over other; with neither set, the operation returns normally.
    void Raise() const {
        if (code) {
            throw *code;
        }
        if (other) {
            throw std::runtime_error("not an error code");
        }
    }
};

class ScriptedService : public CServiceBase {
  public:
    ScriptedService() : CServiceBase("Scripted Service", kAcceptedControls) {}

    // Returns 0x2A so that a test can see the handler's result passed through the control call.
    uint32_t HandleSessionChange(uint32_t eventType, uint32_t session) override {
        seenChange = {eventType, session};
        return 0x2A;
    }
    void HandleStart(const std::vector<std::string>&) override { start.Raise(); }
    void HandleStop() override { stop.Raise(); }
    void HandlePause() override { pause.Raise(); }
    void HandleContinue() override { resume.Raise(); }
    void HandleShutdown() override { shutdown.Raise(); }

    Failure start, stop, pause, resume, shutdown;
    std::optional<std::pair<uint32_t, uint32_t>> seenChange;
};

// Returns the text after the last tab on the event log's last line, which is the message of the
// latest event.
std::string LastEventText() {
    std::ifstream log(test::TestMachine() + "/eventlog");
    std::string line;
    std::string last;
    while (std::getline(log, line)) {
        last = line;
    }
    // If the line has no tab, rfind gives npos, and npos + 1 wraps to 0, so the whole line is
    // returned.
    return last.substr(last.rfind('\t') + 1);
}

// Counts newline characters, one per logged event, so a test can compare the count before and
// after an operation.
size_t EventCount() {
    std::ifstream log(test::TestMachine() + "/eventlog");
    std::stringstream content;
    content << log.rdbuf();
    const std::string text = content.str();
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

class ServiceFramework : public testing::Test {
  protected:
    // Before every test, reports go to Record and the dispatcher to this fixture's service.
    // TearDown puts the platform sink back so that later tests report normally.
    void SetUp() override {
        SetStatusReportSink(Record);
        SetServiceInstance(&service);
        g_reports.clear();
    }
    void TearDown() override {
        SetServiceInstance(nullptr);
        SetStatusReportSink(platform::ReportServiceStatus);
    }

    void Run() { DispatchStart({}); }

    ScriptedService service;
};

// Three dispatches give six reports, a pending one then a settled one each time. The pending
// checkpoints rise by one across start, stop and the second start (for example 1, 2, 3), while
// every settled report carries 0.
TEST_F(ServiceFramework, CheckpointsRiseAcrossStartAndStopAndAreNeverReset) {
    DispatchStart({});
    DispatchStop();
    DispatchStart({});
    ASSERT_EQ(g_reports.size(), 6u);
    const ServiceState states[] = {ServiceState::StartPending, ServiceState::Running,
                                   ServiceState::StopPending,  ServiceState::Stopped,
                                   ServiceState::StartPending, ServiceState::Running};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(g_reports[i].state, states[i]) << i;
    }
    EXPECT_GE(g_reports[0].checkPoint, 1u);
    EXPECT_EQ(g_reports[2].checkPoint, g_reports[0].checkPoint + 1);
    EXPECT_EQ(g_reports[4].checkPoint, g_reports[2].checkPoint + 1);
    for (size_t settled : {1, 3, 5}) {
        EXPECT_EQ(g_reports[settled].checkPoint, 0u);
    }
}

TEST_F(ServiceFramework, ControlsWithoutAnOperationAnswer120AndReportNothing) {
    Run();
    g_reports.clear();
    // Each control with no operation returns 120 and sends no status. Interrogate returns 0, also
    // without a report.
    for (uint32_t control : {0u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 15u, 128u, 255u}) {
        EXPECT_EQ(HandleServiceControl(control, 0, nullptr, nullptr), 120u) << control;
    }
    EXPECT_EQ(HandleServiceControl(platform::kServiceControlInterrogate, 0, nullptr, nullptr), 0u);
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(ServiceFramework, SessionChangeReturnsTheHandlersResultWithTheNoticesSession) {
    platform::SessionChangeData data;
    // The event type comes from the second argument and the session from the data's sessionId. The
    // handler's 0x2A is returned unchanged.
    data.sessionId = 7;
    EXPECT_EQ(HandleServiceControl(platform::kServiceControlSessionChange, 5, &data, nullptr),
              0x2Au);
    ASSERT_TRUE(service.seenChange);
    EXPECT_EQ(*service.seenChange, std::make_pair(5u, 7u));
}

struct StartFailureCase {
    Failure failure;
    uint32_t exitCode;
    const char* event;
};

// A code thrown by start becomes the Stopped report's exit code and appears in hex in the event,
// so 0x2A shows as 2a. A throw that is not a code gives exit code 0 and a different text.
TEST_F(ServiceFramework, FailedStartReportsStoppedWithTheCodeAndOneEvent) {
    const StartFailureCase cases[] = {
        {{5u, false}, 5, "TvWarden | Service Start failed : 5"},
        {{0x2Au, false}, 0x2A, "TvWarden | Service Start failed : 2a"},
        {{std::nullopt, true}, 0, "TvWarden | Service failed to start."},
    };
    for (const auto& c : cases) {
        g_reports.clear();
        service.start = c.failure;
        const size_t events = EventCount();
        Run();
        // Exactly two reports, StartPending then Stopped, with no Running in between.
        ASSERT_EQ(g_reports.size(), 2u) << c.event;
        EXPECT_EQ(g_reports[1].state, ServiceState::Stopped) << c.event;
        EXPECT_EQ(g_reports[1].exitCode, c.exitCode) << c.event;
        EXPECT_EQ(g_reports[1].checkPoint, 0u) << c.event;
        EXPECT_EQ(EventCount(), events + 1) << c.event;
        EXPECT_EQ(LastEventText(), c.event);
    }
}

TEST_F(ServiceFramework, FailedStopRestoresTheRememberedState) {
    Run();
    // The stop throws 5, so the service goes back to Running with checkpoint 0 and logs the code.
    service.stop = {5u, false};
    g_reports.clear();
    DispatchStop();
    ASSERT_EQ(g_reports.size(), 2u);
    EXPECT_EQ(g_reports[0].state, ServiceState::StopPending);
    EXPECT_EQ(g_reports[1].state, ServiceState::Running);
    EXPECT_EQ(g_reports[1].checkPoint, 0u);
    EXPECT_EQ(LastEventText(), "TvWarden | Service Stop failed : 5");

    // A pending state comes back with the next checkpoint.
    DispatchPause();
    g_reports.clear();
    service.stop = {std::nullopt, true};
    DispatchStop();
    ASSERT_EQ(g_reports.size(), 2u);
    EXPECT_EQ(g_reports[1].state, ServiceState::Paused);
    EXPECT_EQ(g_reports[1].checkPoint, g_reports[0].checkPoint + 1);
    EXPECT_EQ(LastEventText(), "TvWarden | Service failed to stop.");
}

TEST_F(ServiceFramework, PauseContinueAndShutdownFollowTheirTables) {
    Run();
    g_reports.clear();
    // A pause that fails with 6 puts Running back with checkpoint 0.
    service.pause = {6u, false};
    DispatchPause();
    ASSERT_EQ(g_reports.size(), 2u);
    EXPECT_EQ(g_reports[1].state, ServiceState::Running);
    EXPECT_EQ(g_reports[1].checkPoint, 0u);
    EXPECT_EQ(LastEventText(), "TvWarden | Service Pause failed : 6");

    // Cleared so that the next pause succeeds and the service is Paused for the failed continue.
    service.pause = {};
    DispatchPause();
    g_reports.clear();
    service.resume = {std::nullopt, true};
    DispatchContinue();
    ASSERT_EQ(g_reports.size(), 2u);
    EXPECT_EQ(g_reports[1].state, ServiceState::Paused);
    EXPECT_EQ(g_reports[1].checkPoint, g_reports[0].checkPoint + 1);
    EXPECT_EQ(LastEventText(), "TvWarden | Service failed to resume.");

    g_reports.clear();
    service.shutdown = {1u, false};
    // A failed shutdown sends no report, only the event. A successful one sends a single Stopped
    // report with no pending report before it.
    DispatchShutdown();
    EXPECT_TRUE(g_reports.empty());
    EXPECT_EQ(LastEventText(), "TvWarden | Service Shutdown failed : 1");
    service.shutdown = {};
    DispatchShutdown();
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].state, ServiceState::Stopped);
}

// The real service object in this process: a start, then a stop while the work item sleeps, or
// a shutdown that leaves the work item to the object's end.
class SampleServiceLifecycle : public testing::Test {
  protected:
    void SetUp() override {
        SetStatusReportSink(Record);
        g_reports.clear();
        // 3,600,000 ms is one hour, longer than either test runs. The work item's 2000 ms wait is
        // polled in 100 ms steps.
        timings.watchdogFirstMs = 3'600'000;
        timings.stopPollMs = 2000;
        timings.stopStepMs = 100;
    }
    void TearDown() override { SetStatusReportSink(platform::ReportServiceStatus); }

    ServiceTimings timings;
};

TEST_F(SampleServiceLifecycle, StopReportsRisingCheckpointsUntilTheWorkItemHasEnded) {
    {
        CSampleService service(timings);
        SetServiceInstance(&service);
        DispatchStart({});
        ASSERT_EQ(g_reports.back().state, ServiceState::Running);
        // Time for the work item to begin its first sleep before the stop sets the flag.
        platform::SleepMs(500);
        DispatchStop();
        // Cleared before the object is destroyed at the closing brace, so no instance pointer
        // outlives it.
        SetServiceInstance(nullptr);
    }
    ASSERT_EQ(g_reports.back().state, ServiceState::Stopped);
    std::vector<uint32_t> pending;
    for (const auto& report : g_reports) {
        if (report.state == ServiceState::StopPending) {
            pending.push_back(report.checkPoint);
        }
    }
    // The dispatcher's report and the stop's own, then one more for each 100 ms step of the
    // work item's 2 s sleep that found the stopped event not yet set.
    ASSERT_GE(pending.size(), 3u) << "no STOP_PENDING after a step of the wait";
    // Each StopPending checkpoint is exactly one more than the one before it.
    for (size_t i = 1; i < pending.size(); ++i) {
        EXPECT_EQ(pending[i], pending[i - 1] + 1) << i;
    }
}

TEST_F(SampleServiceLifecycle, ShutdownLeavesNothingRunningPastTheObject) {
    {
        CSampleService service(timings);
        SetServiceInstance(&service);
        // Shutdown follows start at once; the object's destruction then ends the work item, and
        // the last report must be Stopped.
        DispatchStart({});
        DispatchShutdown();
        SetServiceInstance(nullptr);
    }
    ASSERT_EQ(g_reports.back().state, ServiceState::Stopped);
}

TEST(ServiceFailureText, LongOperationTextIsCutAndTerminated) {
    const size_t events = EventCount();
    // A 300-character operation text appears in the event as 259 characters after the "TvWarden |
    // " prefix.
    ReportFailure(std::string(300, 'x'), 0xFFFFFFFFu);
    ASSERT_EQ(EventCount(), events + 1);
    EXPECT_EQ(LastEventText(), "TvWarden | " + std::string(259, 'x'));
}

TEST(WatchdogStamp, SettledOnlyMoreThanTenSecondsAway) {
    const int64_t now = 1'800'000'000;
    // Only a logon time more than 10 s from now, in either direction, is settled: ±10 is not and
    // ±11 is. The extremes 0, INT64_MIN and INT64_MAX count as settled too.
    const std::pair<int64_t, bool> cases[] = {
        {now, false},     {now - 10, false}, {now - 11, true},  {now + 10, false},
        {now + 11, true}, {0, true},         {INT64_MIN, true}, {INT64_MAX, true},
    };
    for (const auto& [logonTime, settled] : cases) {
        EXPECT_EQ(IsStampSettled(logonTime, now), settled) << logonTime;
    }
}

TEST(ServiceTimingsText, NamesSetTheirWaitsAndBadTextIsRefused) {
    // The text is a list of name=value pairs joined by commas. probeWaitMs is not named, yet it
    // comes out as 5500.
    auto timings = ParseServiceTimings("first=500,period=1000,passes=3");
    ASSERT_TRUE(timings);
    EXPECT_EQ(timings->watchdogFirstMs, 500u);
    EXPECT_EQ(timings->watchdogPeriodMs, 1000u);
    EXPECT_EQ(timings->binding.passes, 3u);
    EXPECT_EQ(timings->probeWaitMs, 5500u);
    // A missing value, a negative number, an unknown name or an empty pair each refuses the whole
    // text.
    for (const char* bad : {"first", "first=", "first=-1", "nap=5", "first=5,,"}) {
        EXPECT_FALSE(ParseServiceTimings(bad)) << bad;
    }
}

}  // namespace
}  // namespace tv::service
