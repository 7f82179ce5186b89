// The key-notice channel and its reader in one process, against the client-side peer's server:
// relaying, a reader destroyed while it waits without a time limit, and no channel at all.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "core/events/key_event_mailslots.h"
#include "machine/device_notice.h"
#include "peer_server.h"
#include "signal/key_notice_channel.h"
#include "tests/support/bounded_thread.h"
#include "tests/support/test_machine.h"
#include "tv/platform/mailslot.h"

namespace tv {
namespace {

// All bits set, used as the reader's wait with no time limit.
constexpr uint32_t kWithoutLimit = 0xFFFFFFFFu;
// Quick channel timings; under them the no-channel test counts exactly four failed opens.
constexpr ChannelTimings kQuickOpen{4, 10, 0};

size_t Count(const std::string& text, const std::string& line) {
    size_t count = 0;
    // The search resumes one character after each match, so overlapping matches are counted too:
    // "aa" occurs twice in "aaa".
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
        ++count;
    }
    return count;
}

class NoticeChannelTest : public testing::Test {
  protected:
    void SetUp() override {
        // Static across tests, so each test gets a session of its own, 41, then 42 and so on, and
        // no mailslot or peer from an earlier test shares it.
        static uint32_t next = 40;
        session_ = ++next;
        ::setenv("TV_SESSION", std::to_string(session_).c_str(), 1);
        for (const char* name :
             {"NoticeChannelKey", "EventKey", "KeyConnectedCode", "KeyDisconnectedCode"}) {
            // The four settings are removed before they are set, so nothing left from an earlier
            // test or run remains.
            test::RemoveSetting(name);
        }
        test::SetSetting("NoticeChannelKey",
                         "3e91c5a7d2046b8f1a5ce3097b6d28f40c8a1e5397b2d64f0e5a91c3d7b4f268");
        test::SetSetting("EventKey", "c47a0e1d9f3b5286a1d40c7e6b2f9385");
        test::SetSetting("KeyConnectedCode", "11");
        test::SetSetting("KeyDisconnectedCode", "12");
    }

    // The peer of this session, serving on its own thread.
    void StartPeer() {
        server_ = std::make_unique<peer::PeerServer>(session_, peer::PeerFault::None);
        ASSERT_TRUE(server_->listen());
        serving_.emplace([this] { server_->run(); });
    }
    // Stop comes first so that run returns and the join can finish; the server is destroyed only
    // after its thread is gone.
    void StopPeer() {
        server_->stop();
        serving_->Join("the peer to stop");
        serving_.reset();
        server_.reset();
    }
    void TearDown() override {
        // Only a test that started a peer stops one, and the no-channel test never starts one.
        if (server_) {
            StopPeer();
        }
    }

    uint32_t session_ = 0;
    std::unique_ptr<peer::PeerServer> server_;
    std::optional<test::BoundedThread> serving_;
};

TEST_F(NoticeChannelTest, RelaysAndEndsWhenDestroyedWhileWaitingWithoutLimit) {
    StartPeer();
    // Entry 4 is created before the channel opens, so the relayed event has a mailslot to land in.
    auto slot = platform::Mailslot::Create(KeyEventMailslotName(4, session_), 0);
    ASSERT_TRUE(slot);
    std::atomic<int> closes{0};
    testing::internal::CaptureStdout();
    ChannelHolder holder;
    openchannelEvent(holder, kQuickOpen, {kWithoutLimit, [&] { ++closes; }});
    ASSERT_TRUE(holder);
    // The peer sends a disconnected notice over the channel, and the reader relays it as an 8-byte
    // message.
    ASSERT_TRUE(machine::SendClientPeerControl(session_, "disconnected"));
    uint8_t message[128];
    auto read = slot->Read(message, sizeof message);
    ASSERT_EQ(read.status, platform::MailslotReadStatus::kMessage);
    EXPECT_EQ(read.length, 8u);

    // The reader now waits for the next notice with no time limit: only the cancel ends it.
    holder.reset();
    const std::string traces = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Count(traces, "detectToken fSucc TRUE\n"), 1u);
    EXPECT_EQ(Count(traces, "detectToken loop getHandle() is null\n"), 1u);
    // Destroying the holder ends the reader without calling the close callback.
    EXPECT_EQ(closes, 0);
}

TEST_F(NoticeChannelTest, NoChannelLeavesTheHolderEmptyAfterFourAttempts) {
    testing::internal::CaptureStdout();
    ChannelHolder holder;
    // No peer is listening, so each of the four attempts fails and the holder stays empty.
    openchannelEvent(holder, kQuickOpen, {kWithoutLimit, [] {}});
    const std::string traces = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(holder);
    EXPECT_EQ(Count(traces, "OpenDynamicChannel Channel Open Error\n"), 4u);
    EXPECT_TRUE(
        traces.ends_with("RDTChannel::open OpenDynamicChannel error\nopenchannelEvent error\n"));
}

}  // namespace
}  // namespace tv
