// TokenManager: which keys it lists, where from, and what it leaves behind.

#include "keyfill/token_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "client_peer.h"
#include "key_data_fixture.h"
#include "machine/desktop.h"
#include "tests/support/bounded_thread.h"
#include "tests/support/channel_listener.h"
#include "tests/support/exchange_mutex_free.h"
#include "tests/support/test_machine.h"
#include "tv/platform/clock.h"
#include "tv/platform/message_box.h"

namespace tv {
namespace {

using test::KeyDataMachine;
using test::KeyPlace;
using test::ProvisionedKey;

// A manager together with everything it printed to stdout while opening.
struct Opened {
    std::unique_ptr<TokenManager> manager;
    std::string trace;
};

// Open's return value is ignored; tests check the manager's own accessors and the trace instead.
Opened OpenManager(bool targetLocalKey = false) {
    Opened opened{std::make_unique<TokenManager>(targetLocalKey, test::kQuickChannel), ""};
    testing::internal::CaptureStdout();
    opened.manager->Open();
    opened.trace = testing::internal::GetCapturedStdout();
    return opened;
}

// The manager is destroyed inside the capture, so the release trace is returned, and the pointer
// is left null.
std::string Delete(std::unique_ptr<TokenManager>& manager) {
    testing::internal::CaptureStdout();
    manager.reset();
    return testing::internal::GetCapturedStdout();
}

// Both keys are counted ("nCount 2"), but the blank one is dropped; the key that is kept reports
// keyNumber 2, and TokenAt gives null on both sides of the one valid index.
TEST(TokenManager, DropsABlankLocalKeyAndKeepsTheNext) {
    KeyDataMachine machine(KeyPlace::Local);
    machine.Plug(ProvisionedKey(501, true));
    machine.Plug(ProvisionedKey(502, false));
    auto opened = OpenManager();
    EXPECT_EQ(opened.trace, "nCount 2\n");
    ASSERT_EQ(opened.manager->Count(), 1);
    EXPECT_EQ(opened.manager->TokenAt(0)->serial(), 502u);
    EXPECT_EQ(opened.manager->TokenAt(0)->keyNumber(), 2);
    EXPECT_EQ(opened.manager->TokenAt(0)->remote(), 0);
    EXPECT_EQ(opened.manager->remoteSession(), nullptr);
    EXPECT_EQ(opened.manager->TokenAt(-1), nullptr);
    EXPECT_EQ(opened.manager->TokenAt(1), nullptr);
    EXPECT_EQ(Delete(opened.manager), "tokens release\nrelease token left 1\nTokens released\n");
}

// At the client, the blank key is kept and listed first; releasing it adds one remote read to the
// trace, and the exchange mutex must be free afterwards.
TEST(TokenManager, ListsABlankRemoteKeyFirst) {
    KeyDataMachine machine(KeyPlace::Remote);
    machine.Plug(ProvisionedKey(601, true));
    machine.Plug(ProvisionedKey(602, false));
    machine.StartPeer();
    auto opened = OpenManager();
    EXPECT_EQ(opened.manager->remote(), 1);
    ASSERT_EQ(opened.manager->Count(), 2);
    KeyToken* first = opened.manager->TokenAt(0);
    EXPECT_EQ(first->serial(), 601u);
    EXPECT_EQ(first->blank(), 1);
    EXPECT_EQ(first->remote(), 1);
    EXPECT_EQ(opened.manager->TokenAt(1)->blank(), 0);
    EXPECT_EQ(opened.manager->TokenAt(2), nullptr);
    EXPECT_EQ(opened.manager->FindBySerial(602u), opened.manager->TokenAt(1));
    EXPECT_EQ(Delete(opened.manager),
              "getResponse Read ok\ntokens release\nrelease token left 2\nTokens released\n");
    EXPECT_TRUE(test::ExchangeMutexFree());
}

// One key is at the client and one is on this machine; with targetLocalKey set, UseRemoteKeys
// gives 0 and the manager lists only 702, with no remote session.
TEST(TokenManager, TargetLocalKeyUsesThisMachinesKeysInARemoteSession) {
    KeyDataMachine machine(KeyPlace::Remote);
    machine.Plug(ProvisionedKey(701, false));  // at the client
    machine::KeyStore::Local().plug(ProvisionedKey(702, false));
    EXPECT_EQ(UseRemoteKeys(false), 1);
    EXPECT_EQ(UseRemoteKeys(true), 0);
    auto opened = OpenManager(true);
    EXPECT_EQ(opened.manager->remote(), 0);
    EXPECT_EQ(opened.manager->remoteSession(), nullptr);
    ASSERT_EQ(opened.manager->Count(), 1);
    EXPECT_EQ(opened.manager->TokenAt(0)->serial(), 702u);
}

// The requests a manager sends, seen by a peer that counts them.
class CountingPeer {
  public:
    // peer_ is declared before listener_, so it is built first and destroyed last; the listener's
    // callback never reaches a peer that does not exist.
    CountingPeer(uint32_t session, peer::PeerFault fault)
        : peer_(session, fault),
          listener_(session, "Tolvane2",
                    [this](std::vector<uint8_t> request) { return peer_.answer(request); }) {}
    int requests() const { return listener_.requests(); }

  private:
    peer::ClientPeer peer_;
    test::ChannelListener listener_;
};

TEST(TokenManager, RemoteListingAndReleaseAreOneExchangeEach) {
    KeyDataMachine machine(KeyPlace::Remote);
    machine.Plug(ProvisionedKey(801, false));
    CountingPeer peer(machine.session(), peer::PeerFault::None);
    auto opened = OpenManager();
    EXPECT_EQ(opened.manager->Count(), 1);
    // Opening takes three requests (appLogin, the count and the key information) and release takes
    // one more.
    EXPECT_EQ(peer.requests(), 3);  // appLogin, count, key info
    Delete(opened.manager);
    EXPECT_EQ(peer.requests(), 4);  // release
}

// Answers the message boxes of a session with OK as they come, and remembers them.
class BoxAnswerer {
  public:
    // On each pass the thread sends "answer 1" to every open box of the session, waits 50 ms after
    // each answer, and then scans again 10 ms later until it is told to stop.
    explicit BoxAnswerer(uint32_t session)
        : thread_([this, session] {
              while (!stop_) {
                  for (const auto& box : machine::ReadBoxes()) {
                      if (box.session == session && box.state == machine::BoxState::Open &&
                          machine::SendDesktopDatagram(machine::BoxSocketPath(box.number),
                                                       "answer 1")) {
                          platform::SleepMs(50);
                      }
                  }
                  platform::SleepMs(10);
              }
          }) {}
    ~BoxAnswerer() {
        stop_ = true;
        thread_.Join("the box answerer to stop");
    }

  private:
    // Atomic because the destructor sets it on the test thread while the answering thread reads
    // it.
    std::atomic<bool> stop_{false};
    test::BoundedThread thread_;
};

std::vector<machine::MessageBoxRecord> Boxes(uint32_t session) {
    std::vector<machine::MessageBoxRecord> boxes;
    for (const auto& box : machine::ReadBoxes()) {
        if (box.session == session) {
            boxes.push_back(box);
        }
    }
    return boxes;
}

// The answerer runs only while Open runs and is stopped and joined before the checks, so the box
// list cannot change under the assertions.
TEST(TokenManager, FailedAppLoginShowsOneBoxAndListsNothing) {
    KeyDataMachine machine(KeyPlace::Remote);
    machine.Plug(ProvisionedKey(901, false));
    CountingPeer peer(machine.session(), peer::PeerFault::RefuseLogin);
    Opened opened;
    {
        BoxAnswerer answerer(machine.session());
        opened = OpenManager();
    }
    EXPECT_EQ(opened.manager->Count(), 0);
    const auto boxes = Boxes(machine.session());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "appLogin Error");
    EXPECT_EQ(boxes[0].caption, "");
    EXPECT_EQ(boxes[0].type, platform::kMbOk);
    EXPECT_EQ(boxes[0].owner, 0u);
    EXPECT_EQ(boxes[0].state, machine::BoxState::Answered);
    EXPECT_NE(opened.trace.find("connstatus ! 0 -1appLogin error\n"), std::string::npos);
    // The remote session still exists after the refused login, yet only the login request reached
    // the peer.
    EXPECT_NE(opened.manager->remoteSession(), nullptr);
    EXPECT_EQ(peer.requests(), 1);
    // The manager asks for the release; a session without a login seals nothing, so nothing
    // more reaches the peer.
    EXPECT_EQ(Delete(opened.manager), "tokens release\nrelease token left 0\nTokens released\n");
    EXPECT_EQ(peer.requests(), 1);
    EXPECT_TRUE(test::ExchangeMutexFree());
}

// Without the access code no key is listed even though one is plugged; the last line puts the code
// back so later tests still see their keys.
TEST(TokenManager, NoKeysWithoutAccessCode) {
    KeyDataMachine machine(KeyPlace::Local);
    machine.Plug(ProvisionedKey(1001, false));
    test::RemoveSetting("KeyAccessCode");
    auto opened = OpenManager();
    EXPECT_EQ(opened.manager->Count(), 0);
    test::SetSetting("KeyAccessCode", std::to_string(test::kTestAccessCode));
}

}  // namespace
}  // namespace tv
