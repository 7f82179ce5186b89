/*
 * Drives RDTChannel against a ChannelListener on the test machine. It covers opening with retries
 * and pauses, the exchange mutex held from open to close, and requests and replies through
 * getResponse with their stdout traces. It also covers timeouts, a peer that hung up, a channel
 * without a mutex, and two forked processes whose exchanges must not overlap. The windows_version
 * machine property selects the open path and whether raw replies carry a header.
 */
#include "core/channel/rdt_channel.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "tests/support/bounded_child_posix.h"
#include "tests/support/channel_listener.h"
#include "tests/support/exchange_mutex_free.h"
#include "tests/support/test_machine.h"
#include "tv/platform/named_mutex.h"
#include "tv/platform/virtual_channel.h"

namespace tv {
namespace {

using namespace std::chrono;

// Four open attempts, 40 ms pauses between them and a 2000 ms reply wait, as the tests below use
// them.
constexpr ChannelTimings kQuick{4, 40, 2000};

class RdtChannelTest : public ::testing::Test {
  protected:
    // Each test has a session of its own, so listeners and mutexes never meet.
    void SetUp() override {
        test::TestMachine();
        // Counts up from 101 across the tests of this program.
        static uint32_t next = 100;
        session_ = ++next;
        ::setenv("TV_SESSION", std::to_string(session_).c_str(), 1);
        // Windows 10 unless a test sets an older version.
        test::SetMachineProperty("windows_version", "10.0");
    }
    uint32_t session_ = 0;
};

// Before Windows 8 the static and then the dynamic open fail: still one trace per attempt.
TEST_F(RdtChannelTest, NobodyListeningCostsFourAttemptsAndThreePauses) {
    for (const char* version : {"6.1", "10.0"}) {
        SCOPED_TRACE(version);
        test::SetMachineProperty("windows_version", version);
        // The 6.1 pass opens tolvn32 and the 10.0 pass Tolvane2; neither has a listener.
        RDTChannel channel(std::string(version) == "6.1" ? "tolvn32" : "Tolvane2", kQuick);
        testing::internal::CaptureStdout();
        auto start = steady_clock::now();
        EXPECT_EQ(channel.open(), 0);
        auto elapsed = steady_clock::now() - start;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out,
                  "OpenDynamicChannel Channel Open Error\n"
                  "OpenDynamicChannel Channel Open Error\n"
                  "OpenDynamicChannel Channel Open Error\n"
                  "OpenDynamicChannel Channel Open Error\n"
                  "RDTChannel::open OpenDynamicChannel error\n");
        // Four attempts have three pauses between them: at least 3 × 40 = 120 ms.
        EXPECT_GE(elapsed, milliseconds(3 * kQuick.openPauseMs));
        EXPECT_EQ(channel.getHandle(), nullptr);
        // A failed open leaves the exchange mutex free.
        EXPECT_TRUE(test::ExchangeMutexFree());
    }
}

TEST_F(RdtChannelTest, OpensOnceSomebodyListens) {
    // Replies with the request plus 0xEE, so a four-byte reply ending in 0xEE proves the round
    // trip.
    test::ChannelListener peer(session_, "Tolvane2", [](std::vector<uint8_t> request) {
        request.push_back(0xEE);
        return request;
    });
    RDTChannel channel("Tolvane2", kQuick);
    ASSERT_EQ(channel.open(), 1);
    EXPECT_NE(channel.getHandle(), nullptr);
    EXPECT_FALSE(test::ExchangeMutexFree()) << "held from open to close";
    EXPECT_EQ(channel.open(), 1) << "an open channel opens at once, the mutex taken again";

    const uint8_t request[] = {1, 2, 3};
    ByteBuffer reply;
    testing::internal::CaptureStdout();
    EXPECT_EQ(channel.getResponse(request, 3, reply), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "getResponse Read ok\n");
    ASSERT_EQ(reply.length(), 4u);
    EXPECT_EQ(reply.data()[3], 0xEE);
    EXPECT_EQ(channel.close(), 1);
    EXPECT_EQ(channel.getHandle(), nullptr);
    // Open ran twice and took the mutex twice, so it takes two closes to free it.
    EXPECT_FALSE(test::ExchangeMutexFree()) << "one release per wait";
    EXPECT_EQ(channel.close(), 1);
    EXPECT_TRUE(test::ExchangeMutexFree());
}

TEST_F(RdtChannelTest, HeaderOnWindows8AndLaterOnly) {
    const std::vector<uint8_t> answer{10, 20, 30, 40, 50};
    test::ChannelListener peer(session_, "Tolvane2", [&](std::vector<uint8_t>) { return answer; });
    for (const char* version : {"6.1", "6.2", "10.0"}) {
        SCOPED_TRACE(version);
        test::SetMachineProperty("windows_version", version);
        const bool header = std::string(version) != "6.1";

        // A raw exchange without RDTChannel shows what the wire carries on each version.
        platform::ChannelFile raw;
        ASSERT_EQ(OpenDynamicChannel("Tolvane2", raw), 0u);
        const uint8_t ping = 0;
        ASSERT_EQ(platform::WriteChannel(raw, &ping, 1, 1000).bytes, 1u);
        uint8_t bytes[kAnswerReadSize];
        auto read = platform::ReadChannel(raw, bytes, sizeof bytes, 1000);
        ASSERT_EQ(read.outcome, platform::ChannelIoOutcome::Done);
        // From 6.2 on, the raw read has 8 header bytes before the answer, and byte 0 holds the
        // answer's length.
        ASSERT_EQ(read.bytes, answer.size() + (header ? 8 : 0));
        if (header) {
            EXPECT_EQ(bytes[0], answer.size());
            EXPECT_EQ(bytes[4], 3) << "flags first and last";
        }

        RDTChannel channel("Tolvane2", kQuick);
        ASSERT_EQ(channel.open(), 1);
        ByteBuffer reply;
        ASSERT_EQ(channel.getResponse(&ping, 1, reply), 1);
        // RDTChannel removes any header, so the reply is the bare answer on every version.
        EXPECT_EQ(std::vector<uint8_t>(reply.data(), reply.data() + reply.length()), answer);
        channel.close();
    }
}

TEST_F(RdtChannelTest, SilentPeerTimesOutAndTheMutexIsFreeAfterClose) {
    test::ChannelListener peer(session_, "Tolvane2", [](std::vector<uint8_t>) {
        // An empty optional makes the listener send nothing back.
        return std::optional<std::vector<uint8_t>>();
    });
    // A reply wait of only 150 ms makes the timeout come quickly.
    RDTChannel channel("Tolvane2", {4, 40, 150});
    ASSERT_EQ(channel.open(), 1);
    const uint8_t request[] = {7};
    ByteBuffer reply;
    testing::internal::CaptureStdout();
    EXPECT_EQ(channel.getResponse(request, 1, reply), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " getResponse WaitForSingleObject != WAIT_OBJECT_0 WAIT_TIMEOUT\n");
    EXPECT_EQ(reply.length(), 0u);
    // A timed-out exchange keeps the mutex; only close releases it.
    EXPECT_FALSE(test::ExchangeMutexFree());
    EXPECT_EQ(channel.close(), 1);
    EXPECT_TRUE(test::ExchangeMutexFree());
}

TEST_F(RdtChannelTest, WriteToAPeerThatHungUpFails) {
    RDTChannel channel("Tolvane2", kQuick);
    {
        // The listener ends with this block, leaving an open channel whose peer is gone; the
        // failed write prints no trace.
        test::ChannelListener peer(session_, "Tolvane2", [](std::vector<uint8_t> r) { return r; });
        ASSERT_EQ(channel.open(), 1);
    }
    const uint8_t request[] = {1};
    ByteBuffer reply;
    testing::internal::CaptureStdout();
    EXPECT_EQ(channel.getResponse(request, 1, reply), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    channel.close();
}

// getResponse without open fails at once.
TEST_F(RdtChannelTest, NoFileNoExchange) {
    RDTChannel channel("Tolvane2", kQuick);
    const uint8_t request[] = {1};
    ByteBuffer reply;
    EXPECT_EQ(channel.getResponse(request, 1, reply), 0);
}

TEST_F(RdtChannelTest, ChannelWithoutMutexTakesNone) {
    test::ChannelListener peer(session_, "Tolvane2Evt", [](std::vector<uint8_t> r) { return r; });
    // A null mutex: open takes nothing and close returns 0.
    RDTChannel channel("Tolvane2Evt", nullptr, kQuick);
    ASSERT_EQ(channel.open(), 1);
    EXPECT_TRUE(test::ExchangeMutexFree());
    EXPECT_EQ(channel.close(), 0) << "nothing to release";
}

// Two processes of one session: the second exchange starts only after the first has closed.
TEST_F(RdtChannelTest, TwoProcessesExchangeOneAfterTheOther) {
    std::atomic<int> inside{0}, overlaps{0};
    // inside counts handlers in progress, and the 150 ms sleep widens any overlap so overlaps
    // catches it.
    test::ChannelListener peer(session_, "Tolvane2", [&](std::vector<uint8_t> request) {
        if (++inside > 1) {
            ++overlaps;
        }
        std::this_thread::sleep_for(milliseconds(150));
        --inside;
        return request;
    });
    auto exchange = [] {
        RDTChannel channel("Tolvane2", kQuick);
        if (channel.open() != 1) {
            return 1;
        }
        const uint8_t request[] = {42};
        ByteBuffer reply;
        int ok = channel.getResponse(request, 1, reply);
        channel.close();
        return ok == 1 ? 0 : 1;
    };
    // Flushed so the children do not inherit buffered output and write it a second time.
    std::fflush(stdout);
    pid_t children[2];
    for (pid_t& child : children) {
        child = ::fork();
        // Each child exchanges and exits with 0 on success; _exit skips the exit handlers and test
        // teardown that the child inherited.
        if (child == 0) {
            ::_exit(exchange());
        }
    }
    for (pid_t child : children) {
        const auto status = test::WaitChildWithin(child, "an exchanging child to end");
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    }
    // Both requests arrived and none overlapped, so the two processes' exchanges ran one after the
    // other.
    EXPECT_EQ(peer.requests(), 2);
    EXPECT_EQ(overlaps, 0);
}

}  // namespace
}  // namespace tv
