// The session-change handler and the watchdog's tick of the real service object, in this
// process on the simulated machine, with test sockets on the probe ports that record each ping.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/liveness/liveness_protocol.h"
#include "core/session/session_token_values.h"
#include "machine/machine_sessions.h"
#include "service/sample_service.h"
#include "tests/support/test_machine.h"
#include "tv/platform/clock.h"
#include "tv/platform/registry.h"
#include "tv/platform/udp_socket.h"
#include "tv/platform/wait.h"

namespace tv::service {
namespace {

using Clock = std::chrono::steady_clock;
using platform::RegistryAccess;
using platform::RegistryKey;
using std::chrono::milliseconds;

// Pins every product default of ServiceTimings, and a changed one is reported by its description.
TEST(ServiceTimings, ProductDefaults) {
    const ServiceTimings product;
    const std::pair<const char*, std::pair<uint32_t, uint32_t>> cases[] = {
        {"first tick after the start", {product.watchdogFirstMs, 15000}},
        {"tick period", {product.watchdogPeriodMs, 10000}},
        {"wait of a tick for the watchdog mutex", {product.watchdogMutexWaitMs, 2500}},
        {"wait of a probe for its answer", {product.probeWaitMs, 5500}},
        {"pause after TvSignal2 was restarted", {product.signalRestartPauseMs, 2000}},
        {"step of the stop's wait for the work item", {product.stopStepMs, 1000}},
        {"step of the work item", {product.stopPollMs, 1500}},
        {"binding passes", {product.binding.passes, 100}},
        {"pause between binding passes", {product.binding.passPauseMs, 3500}},
        {"pause after the binding started TvSignal2", {product.binding.signalStartPauseMs, 3000}},
    };
    for (const auto& [what, values] : cases) {
        EXPECT_EQ(values.first, values.second) << what;
    }
}

// The simulated registry is a directory tree under the test machine, so creating the directory is
// what makes the key exist.
void MakeSessionDataKey(uint32_t session) {
    std::filesystem::create_directories(
        test::TestMachine() +
        "/registry/HKLM/software/microsoft/windows/currentversion/authentication/logonui/"
        "sessiondata/" +
        std::to_string(session));
}

// A session with a user, its SessionData key, both token values and a stamp a minute old.
void AddBoundSession(uint32_t session, bool remoteDesktop) {
    machine::SessionRecord record;
    record.id = session;
    record.user = "watched";
    // A remote desktop session gets a winstation named after its id and the console one is named
    // Console; the protocol follows the same flag.
    record.winStation = remoteDesktop ? "RDP-Tcp#" + std::to_string(session) : "Console";
    record.protocol = remoteDesktop ? machine::kRemoteDesktopProtocol : machine::kConsoleProtocol;
    record.state = machine::ConnectState::Active;
    ASSERT_TRUE(machine::WriteSession(record));
    MakeSessionDataKey(session);
    ASSERT_TRUE(WriteTokenValues(session, "1234", 1));
    // Sixty seconds back is twice the window within which IsLogonTimeFresh still calls a stamp
    // fresh.
    ASSERT_TRUE(StampLogonTime(session, platform::UnixTimeSeconds() - 60));
}

// Returns nothing when the session's key cannot be opened, so to callers a missing key and a
// missing value look alike.
std::optional<std::string> ReadValue(uint32_t session, std::string_view name) {
    auto key = RegistryKey::Open(SessionDataKeyPath(session), RegistryAccess::Read);
    return key ? key->ReadString(name, 64) : std::nullopt;
}

TEST(SessionChangeHandler, EachCodeStampsClearsOrLeavesTheValues) {
    enum Effect { kNothing, kStamp, kClear };
    // Codes 1, 3, 5 and 8 stamp; 2, 4, 6 and 7 clear; 0, 9, 10 and the largest uint32_t leave
    // everything as it was.
    const std::pair<uint32_t, Effect> cases[] = {
        {0, kNothing}, {1, kStamp},   {2, kClear},    {3, kStamp},
        {4, kClear},   {5, kStamp},   {6, kClear},    {7, kClear},
        {8, kStamp},   {9, kNothing}, {10, kNothing}, {0xFFFFFFFF, kNothing},
    };
    constexpr uint32_t kSession = 31;
    constexpr int64_t kOldStamp = 1000;
    CSampleService service;
    for (const auto& [code, effect] : cases) {
        // The key, the token values and an old stamp are written afresh before each code, so every
        // case starts from the same state and a clear in one case cannot hide a stamp in the next.
        MakeSessionDataKey(kSession);
        ASSERT_TRUE(WriteTokenValues(kSession, "1234", 1));
        ASSERT_TRUE(StampLogonTime(kSession, kOldStamp));
        const int64_t before = platform::UnixTimeSeconds();
        // The handler answers 0 for every code, including the ones that do nothing.
        EXPECT_EQ(service.HandleSessionChange(code, kSession), 0u) << code;
        // Only a clear removes the token id and the slot; a stamp keeps both.
        const bool cleared = effect == kClear;
        EXPECT_EQ(!ReadValue(kSession, kTvTokenId), cleared) << code;
        EXPECT_EQ(!ReadValue(kSession, kTvTokenSlotNo), cleared) << code;
        const int64_t logonTime = ReadLogonTime(kSession);
        switch (effect) {
            case kNothing:
                EXPECT_EQ(logonTime, kOldStamp) << code;
                break;
            case kStamp:
                // Reading the clock before and after the call proves the stamp is the current time
                // and not the old 1000.
                EXPECT_GE(logonTime, before) << code;
                EXPECT_LE(logonTime, platform::UnixTimeSeconds()) << code;
                break;
            case kClear:
                // A cleared stamp reads as 0, the same as a missing one.
                EXPECT_EQ(logonTime, 0) << code;
                break;
        }
    }
    // The key is the system's: a stamp never makes it.
    constexpr uint32_t kNoKey = 32;
    // Code 5 stamps when a session has a key; here there is none, and the next line checks that no
    // key was made.
    EXPECT_EQ(service.HandleSessionChange(5, kNoKey), 0u);
    EXPECT_FALSE(RegistryKey::Open(SessionDataKeyPath(kNoKey), RegistryAccess::Read));
}

// A silent program on a probe port: records when each ping came, answers only when told.
class ProbePortRecorder {
  public:
    explicit ProbePortRecorder(uint16_t port) {
        // The bind is exclusive: if the port is taken the constructor throws, so the test fails at
        // once instead of sharing pings with another socket.
        if (!socket_.BindLoopbackExclusive(port)) {
            throw std::runtime_error("cannot bind probe port " + std::to_string(port));
        }
        // The reader thread starts only after the bind has succeeded.
        thread_ = std::thread([this] { Run(); });
    }
    ~ProbePortRecorder() {
        // Interrupt must come first: it wakes the endless wait in Run, whose loop then ends, so
        // the join can return.
        socket_.Interrupt();
        thread_.join();
    }

    // Returns a copy taken under the lock, so callers can look at it while the reader thread keeps
    // appending.
    std::vector<Clock::time_point> Pings() {
        std::lock_guard lock(mutex_);
        return pings_;
    }
    // Waits up to 10 s for the ping number `count`.
    bool WaitForPings(size_t count) {
        // Polls every 10 ms until the count is reached or the deadline passes; a count that is
        // already reached returns true at once.
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (Pings().size() < count) {
            if (Clock::now() > until) {
                return false;
            }
            std::this_thread::sleep_for(milliseconds(10));
        }
        return true;
    }
    // Answers the last ping with "pong".
    bool AnswerLast() {
        std::lock_guard lock(mutex_);
        // False while no ping has come yet, because there is no sender to answer.
        return lastSender_ && socket_.SendTo(*lastSender_, kPongDatagram, sizeof(kPongDatagram));
    }

  private:
    void Run() {
        uint8_t buffer[kProbeBufferSize];
        // Any result other than readable, such as the wake from Interrupt, ends the loop and the
        // thread.
        while (socket_.WaitReadable(platform::kWaitForever) == platform::WaitResult::kReadable) {
            const auto reply = socket_.Receive(buffer, sizeof(buffer));
            // The time is taken right after the receive and before the lock, so waiting for the
            // lock does not shift the recorded moment.
            const auto when = Clock::now();
            // Failed receives and datagrams that are not pings are dropped without a record.
            if (reply.status == platform::ReceiveStatus::kReceived &&
                IsPing(std::span<const uint8_t>(buffer, reply.length))) {
                std::lock_guard lock(mutex_);
                pings_.push_back(when);
                lastSender_ = reply.sender;
            }
        }
    }

    platform::UdpSocket socket_;
    std::mutex mutex_;
    std::vector<Clock::time_point> pings_;
    std::optional<platform::UdpEndpoint> lastSender_;
    std::thread thread_;
};

// The started service object (its timer far off, so only the test's calls tick).
class WatchdogTicks : public testing::Test {
  protected:
    void Start(ServiceTimings timings) {
        // The first tick is an hour away, so the service's own timer never fires during a test and
        // only the test's WatchSessions calls tick.
        timings.watchdogFirstMs = 3'600'000;
        // The work item's step drops from 1500 ms to 50 ms.
        timings.stopPollMs = 50;
        service_.emplace(timings);
        service_->HandleStart({});
    }
    void TearDown() override {
        // The service is destroyed before the simulated sessions and registry trees are removed.
        service_.reset();
        std::filesystem::remove_all(test::TestMachine() + "/sessions");
        std::filesystem::remove_all(test::TestMachine() + "/registry");
    }

    // Declared before service_, so it is destroyed after the service, because members are
    // destroyed in reverse order of declaration.
    platform::SocketsStartup sockets_{2, 0};
    std::optional<CSampleService> service_;
};

TEST_F(WatchdogTicks, RemoteDesktopProbesTvSignal2FirstAndPausesConsoleProbesOnlyTvWarden2) {
    constexpr uint32_t kConsole = 41;
    constexpr uint32_t kRemote = 42;
    AddBoundSession(kConsole, false);
    AddBoundSession(kRemote, true);
    ProbePortRecorder consoleSignal(SignalProbePort(kConsole));
    ProbePortRecorder consoleWarden(WardenProbePort(kConsole));
    ProbePortRecorder remoteSignal(SignalProbePort(kRemote));
    ProbePortRecorder remoteWarden(WardenProbePort(kRemote));
    ServiceTimings timings;
    // No recorder answers, so every probe runs out its full wait, and one second keeps the test
    // short.
    timings.probeWaitMs = 1000;
    Start(timings);

    service_->WatchSessions();
    // A console session's tick sends no TvSignal2 probe at all.
    EXPECT_TRUE(consoleSignal.Pings().empty());
    EXPECT_EQ(consoleWarden.Pings().size(), 1u);
    const auto signal = remoteSignal.Pings();
    const auto warden = remoteWarden.Pings();
    ASSERT_EQ(signal.size(), 1u);
    ASSERT_EQ(warden.size(), 1u);
    // The unanswered TvSignal2 probe waits 1000 ms, then the 2000 ms pause: at least the
    // pause lies between the two pings even when this side saw the first one late.
    EXPECT_GE(warden[0] - signal[0], milliseconds(2000));
}

TEST_F(WatchdogTicks, OverlappingTickGivesUpAfterItsMutexWait) {
    constexpr uint32_t kSession = 43;
    AddBoundSession(kSession, false);
    ProbePortRecorder warden(WardenProbePort(kSession));
    ServiceTimings timings;
    // The first tick's probe waits 15 s, far longer than the second tick's 1 s wait for the mutex,
    // so the two cannot end together by chance.
    timings.probeWaitMs = 15000;
    timings.watchdogMutexWaitMs = 1000;
    Start(timings);

    auto first = std::async(std::launch::async, [this] { service_->WatchSessions(); });
    // Once the ping arrives, the first tick is inside its probe and holds the watchdog mutex.
    ASSERT_TRUE(warden.WaitForPings(1)) << "the first tick sent no probe";
    const auto started = Clock::now();
    service_->WatchSessions();
    const auto waited = Clock::now() - started;
    EXPECT_GE(waited, milliseconds(1000)) << "the overlapping tick did not wait for the mutex";
    // The first tick still running means the second one returned on its own timeout and not
    // because the mutex was released.
    EXPECT_EQ(first.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the overlapping tick waited for the first one to end";
    EXPECT_EQ(warden.Pings().size(), 1u) << "the overlapping tick probed";
    // The answer ends the first tick's probe before its 15 s wait runs out.
    ASSERT_TRUE(warden.AnswerLast());
    EXPECT_EQ(first.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the first tick did not end after its answer";
}

}  // namespace
}  // namespace tv::service
