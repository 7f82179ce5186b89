/*
 * Tests SessionNoticeListener without a machine. Post queues a notice as if it had arrived, and
 * Next returns the queued notices in order, waiting up to the given milliseconds; 0 polls and
 * kWaitForever waits without limit. Close ends listening and wakes a Next that is waiting.
 */
#include "tv/platform/session_notices.h"

#include <gtest/gtest.h>

#include <thread>
#include "tests/support/bounded_thread.h"

namespace tv::platform {
namespace {

using Scope = SessionNoticeListener::Scope;

TEST(SessionNoticeListener, PostedNoticesComeOutInOrder) {
    SessionNoticeListener listener(Scope::OwnSession);
    listener.Post({SessionChange::SessionLock, 3});
    listener.Post({SessionChange(9), 3});
    listener.Post({SessionChange::SessionUnlock, 4});
    auto first = listener.Next(0);
    auto second = listener.Next(0);
    auto third = listener.Next(0);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->change, SessionChange::SessionLock);
    EXPECT_EQ(first->session, 3u);
    EXPECT_EQ(uint32_t(second->change), 9u);  // codes beyond the eight pass through
    EXPECT_EQ(third->change, SessionChange::SessionUnlock);
    EXPECT_EQ(third->session, 4u);
    EXPECT_FALSE(listener.Next(0));
}

TEST(SessionNoticeListener, NextTimesOutWithoutNotice) {
    SessionNoticeListener listener(Scope::AllSessions);
    EXPECT_FALSE(listener.Next(20));
}

TEST(SessionNoticeListener, CloseWakesAWaiterAndEndsListening) {
    SessionNoticeListener listener(Scope::OwnSession);
    // got starts filled, so it can only become empty through the waiter's assignment; an empty
    // value afterwards shows that Next returned nothing when Close woke it.
    std::optional<SessionNotice> got{SessionNotice{}};
    test::BoundedThread waiter([&] { got = listener.Next(kWaitForever); });
    listener.Close();
    waiter.Join("the close to wake the waiter");
    EXPECT_FALSE(got);
    // After Close, posted notices are discarded, so Next(0) stays empty.
    listener.Post({SessionChange::SessionLogon, 1});
    EXPECT_FALSE(listener.Next(0));
}

TEST(SessionNoticeListener, PostFromAnotherThreadWakesAWaiter) {
    SessionNoticeListener listener(Scope::OwnSession);
    std::optional<SessionNotice> got;
    test::BoundedThread waiter([&] { got = listener.Next(kWaitForever); });
    std::thread poster([&] { listener.Post({SessionChange::RemoteDisconnect, 2}); });
    poster.join();
    waiter.Join("the post to wake the waiter");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->change, SessionChange::RemoteDisconnect);
}

}  // namespace
}  // namespace tv::platform
