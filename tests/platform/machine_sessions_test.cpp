// The sessions and notices of the simulated machine that with_machine.sh sets up.
#include <gtest/gtest.h>

#include <list>
#include <map>

#include "machine/notice_delivery.h"
#include "tests/support/bounded_thread.h"
#include "tv/platform/session_notices.h"
#include "tv/platform/sessions.h"

namespace tv::platform {
namespace {

using Scope = SessionNoticeListener::Scope;

// The simulated machine has exactly three sessions, ids 0 to 2 in id order; session 0 is
// disconnected and session 1 active, while session 2's state is not checked.
TEST(MachineSessions, ListsEverySessionWithItsState) {
    auto sessions = EnumerateSessions();
    ASSERT_TRUE(sessions);
    ASSERT_EQ(sessions->size(), 3u);
    EXPECT_EQ((*sessions)[0].id, 0u);
    EXPECT_EQ((*sessions)[0].state, SessionState::Disconnected);
    EXPECT_EQ((*sessions)[1].id, 1u);
    EXPECT_EQ((*sessions)[1].state, SessionState::Active);
    EXPECT_EQ((*sessions)[2].id, 2u);
}

TEST(MachineSessions, NamesProtocolAndAdministrator) {
    struct Expected {
        uint32_t session;
        const char* user;
        const char* winStation;
        uint16_t protocol;
        std::optional<bool> administrator;
    };
    // Session 0 has no user, so its domain is expected empty and its administrator flag absent;
    // the two user sessions each report the protocol that matches their winstation.
    const Expected cases[] = {
        {0, "", "Services", kClientProtocolConsole, std::nullopt},
        {1, "alice", "Console", kClientProtocolConsole, true},
        {2, "bob", "RDP-Tcp#3", kClientProtocolRemoteDesktop, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SessionUserName(c.session), c.user) << c.session;
        EXPECT_EQ(SessionDomainName(c.session), std::string(*c.user ? "VONEL" : "")) << c.session;
        EXPECT_EQ(SessionWinStationName(c.session), c.winStation) << c.session;
        EXPECT_EQ(SessionClientProtocolType(c.session), c.protocol) << c.session;
        EXPECT_EQ(SessionUserIsAdministrator(c.session), c.administrator) << c.session;
    }
    // For session 9, which does not exist, the lookups return empty results rather than defaults.
    EXPECT_FALSE(SessionUserName(9));
    EXPECT_FALSE(SessionClientProtocolType(9));
    EXPECT_FALSE(SessionUserIsAdministrator(9));
}

TEST(MachineSessions, AccountNamesResolveToSids) {
    auto alice = AccountSidText("VONEL\\alice");
    ASSERT_TRUE(alice);
    EXPECT_TRUE(alice->starts_with("S-1-5-21-"));
    // Lookup ignores case in both domain and user, and a bare user name resolves in the machine's
    // domain; an unknown domain, an unknown user or an empty user name yields nothing, while the
    // system account maps to its fixed SID.
    EXPECT_EQ(AccountSidText("vonel\\ALICE"), alice);
    EXPECT_EQ(AccountSidText("alice"), alice);
    EXPECT_NE(AccountSidText("VONEL\\bob"), alice);
    EXPECT_FALSE(AccountSidText("OTHER\\alice"));
    EXPECT_FALSE(AccountSidText("VONEL\\carol"));
    EXPECT_FALSE(AccountSidText("VONEL\\"));
    EXPECT_EQ(AccountSidText("NT AUTHORITY\\SYSTEM"), "S-1-5-18");
}

TEST(MachineNotices, ProgramHearsItsSessionAndServiceHearsAll) {
    // The program listener hears only its own session, which is session 1 here; the service
    // listener hears every session.
    SessionNoticeListener program(Scope::OwnSession);  // session 1
    SessionNoticeListener service(Scope::AllSessions);
    ASSERT_TRUE(program.IsListening());
    ASSERT_TRUE(service.IsListening());

    // delivered counts the listeners reached: session 2's lock reaches only the service, and
    // session 1's unlock reaches both.
    EXPECT_EQ(machine::DeliverSessionNotice(uint32_t(SessionChange::SessionLock), 2).delivered, 1u);
    EXPECT_EQ(machine::DeliverSessionNotice(uint32_t(SessionChange::SessionUnlock), 1).delivered,
              2u);

    auto heard = program.Next(1000);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->change, SessionChange::SessionUnlock);
    EXPECT_EQ(heard->session, 1u);
    // A zero timeout polls: nothing is left, because the lock of session 2 never reached this
    // listener.
    EXPECT_FALSE(program.Next(0));

    auto first = service.Next(1000);
    auto second = service.Next(1000);
    ASSERT_TRUE(first && second);
    // The service gets the notices in the order they were delivered.
    EXPECT_EQ(first->session, 2u);
    EXPECT_EQ(second->session, 1u);
}

TEST(MachineNotices, ClosedListenerIsNoLongerReached) {
    { SessionNoticeListener gone(Scope::OwnSession); }
    // The listener was destroyed at the end of its block, so this notice reaches no one.
    EXPECT_EQ(machine::DeliverSessionNotice(uint32_t(SessionChange::SessionLogoff), 1).delivered,
              0u);
}

// More notices than a socket queues, from several senders at once: none is lost, and each
// sender's notices keep their order.
TEST(MachineNotices, ConcurrentSendersLoseNothing) {
    // 4 senders of 300 notices each make 1200 in all, in sessions 100 to 103.
    constexpr uint32_t kSenders = 4;
    constexpr uint32_t kEach = 300;
    SessionNoticeListener service(Scope::AllSessions);
    std::list<test::BoundedThread> senders;
    for (uint32_t s = 0; s < kSenders; ++s) {
        senders.emplace_back([s] {
            for (uint32_t i = 0; i < kEach; ++i) {
                // The session number carries the sender, the change code its sequence.
                machine::DeliverSessionNotice(i, 100 + s);
            }
        });
    }
    std::map<uint32_t, uint32_t> next;
    uint32_t total = 0;
    for (; total < kSenders * kEach; ++total) {
        auto notice = service.Next(5000);
        ASSERT_TRUE(notice) << "after " << total;
        // next maps each session to the sequence number expected from it, and operator[] starts
        // each new session at 0, so a lost or reordered notice within one sender fails here.
        EXPECT_EQ(uint32_t(notice->change), next[notice->session]++);
    }
    for (auto& sender : senders) {
        sender.Join("a sender of session notices to end");
    }
    EXPECT_EQ(total, kSenders * kEach);
    // After exactly 1200 notices the queue must be empty, so none was duplicated either.
    EXPECT_FALSE(service.Next(0));
}

}  // namespace
}  // namespace tv::platform
