// keyfill's start of TvSignal2, run by keyfill_signal_start_test.sh on a simulated machine
// whose folder, and so its Program Files folder, holds blanks. The test holds TvSignal2's probe
// port itself and notes when each ping comes; the TvSignal2.exe it puts in place only notes its
// start and never answers.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/liveness/liveness_protocol.h"
#include "keyfill/signal_start.h"
#include "tv/platform/paths.h"
#include "tv/platform/session_self.h"
#include "tv/platform/udp_socket.h"

namespace tv {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// A short first probe; the re-probes, their number and their pauses are the program's own.
SignalStartTimings QuickProbe() {
    SignalStartTimings timings;
    timings.probeWaitMs = 200;
    return timings;
}

long long MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// TvSignal2's probe port of this session: the times of the pings, "pong" only when asked to.
class SignalPort {
  public:
    explicit SignalPort(bool answer) : answer_(answer) {
        bound_ = socket_.BindLoopbackExclusive(SignalProbePort(platform::CurrentSessionId()));
        thread_ = std::thread([this] { Serve(); });
    }
    ~SignalPort() {
        socket_.Interrupt();
        thread_.join();
    }
    bool bound() const { return bound_; }
    std::vector<Clock::time_point> Pings() const {
        std::lock_guard lock(mutex_);
        return pings_;
    }

  private:
    void Serve() {
        uint8_t buffer[kProbeBufferSize];
        while (socket_.WaitReadable(60000) == platform::WaitResult::kReadable) {
            const auto got = socket_.Receive(buffer, sizeof(buffer));
            if (got.status != platform::ReceiveStatus::kReceived || got.length < 4 ||
                std::string_view(reinterpret_cast<char*>(buffer), 4) != "ping") {
                continue;
            }
            {
                std::lock_guard lock(mutex_);
                pings_.push_back(Clock::now());
            }
            if (answer_) {
                socket_.SendTo(got.sender, kPongDatagram, sizeof(kPongDatagram));
            }
        }
    }

    platform::SocketsStartup sockets_{2, 0};
    platform::UdpSocket socket_;
    bool answer_;
    bool bound_ = false;
    mutable std::mutex mutex_;
    std::vector<Clock::time_point> pings_;
    std::thread thread_;
};

class SignalStart : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(std::string(std::getenv("TV_MACHINE")).find(' '), std::string::npos)
            << "the machine's folder should hold a blank";
        const auto programFiles = GetProgramFilesPath();
        ASSERT_TRUE(programFiles);
        folder_ = fs::path(*programFiles) / "Vonel" / "Tolvane2";
        starts_ = fs::path(std::getenv("TV_MACHINE")) / "signal starts";
        fs::remove_all(folder_);
        fs::remove(starts_);
    }

    // A TvSignal2.exe that notes its start and ends without answering.
    void PlaceSilentSignal() {
        fs::create_directories(folder_);
        const fs::path image = folder_ / "TvSignal2.exe";
        std::ofstream(image) << "#!/bin/sh\necho \"$0\" >>\"$TV_MACHINE/signal starts\"\n";
        fs::permissions(image, fs::perms::owner_all, fs::perm_options::add);
    }

    // The start lines, waited for up to 10 s when `expected` are due.
    std::vector<std::string> Starts(size_t expected) const {
        std::vector<std::string> lines;
        for (int i = 0; i < 1000; ++i) {
            lines.clear();
            std::ifstream in(starts_);
            for (std::string line; std::getline(in, line);) {
                lines.push_back(line);
            }
            if (lines.size() >= expected) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }

    platform::SocketsStartup sockets_{2, 0};
    fs::path folder_;
    fs::path starts_;
};

TEST_F(SignalStart, SilentSignalIsStartedFromProgramFilesThenProbedThreeTimesWithPauses) {
    PlaceSilentSignal();
    SignalPort port(false);
    ASSERT_TRUE(port.bound());
    EXPECT_EQ(EnsureSignalRunning(QuickProbe()), 1);
    const auto returned = Clock::now();
    const auto starts = Starts(1);
    ASSERT_EQ(starts.size(), 1u) << "TvSignal2 not started once";
    EXPECT_EQ(fs::path(starts[0]), folder_ / "TvSignal2.exe");
    const auto pings = port.Pings();
    ASSERT_EQ(pings.size(), 4u) << "the first probe and three more";
    // Each re-probe after the one before has waited for its answer and paused 2500 ms; the
    // third pause comes before the return.
    for (size_t i = 2; i < pings.size(); ++i) {
        EXPECT_GE(MsBetween(pings[i - 1], pings[i]), 2500) << "before ping " << i + 1;
    }
    EXPECT_GE(MsBetween(pings[3], returned), 2500) << "after the last ping";
}

TEST_F(SignalStart, AnsweringSignalIsNotStarted) {
    PlaceSilentSignal();
    SignalPort port(true);
    ASSERT_TRUE(port.bound());
    EXPECT_EQ(EnsureSignalRunning(QuickProbe()), 1);
    EXPECT_EQ(port.Pings().size(), 1u);
    EXPECT_TRUE(Starts(0).empty());
}

TEST_F(SignalStart, NoSignalProgramStartsNothingAndProbesNoMore) {
    SignalPort port(false);
    ASSERT_TRUE(port.bound());
    EXPECT_EQ(EnsureSignalRunning(QuickProbe()), 1);
    EXPECT_EQ(port.Pings().size(), 1u);
}

TEST(SignalImage, ProgramFilesOrElseTheOwnFolder) {
    EXPECT_EQ(SignalImagePath(std::string("/pf x86"), "/own dir"),
              "/pf x86/Vonel/Tolvane2/TvSignal2.exe");
    EXPECT_EQ(SignalImagePath(std::nullopt, "/own dir"), "/own dir/TvSignal2.exe");
}

}  // namespace
}  // namespace tv
