/*
 * Checks NamedMutex and MutexLock on several points. These are whether Create finds an existing
 * name, what Open finds, recursive ownership, and ownership across threads and across child
 * processes started by RunSelf. They also cover abandonment and which names are shared across
 * sessions. Each test builds its names with UniqueName, and RunSelf's result is compared with
 * contract's kChild values.
 */
#include "tv/platform/named_mutex.h"

#include <gtest/gtest.h>

#include <thread>

#include "child_roles.h"
#include "test_host.h"
#include "tests/support/bounded_thread.h"

namespace tv::platform {
namespace {

using contract::RunSelf;
using contract::UniqueName;

TEST(NamedMutexTest, CreateReportsWhetherItAlreadyExisted) {
    const std::string name = UniqueName("TvVonel7_");
    auto first = NamedMutex::Create(name);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->AlreadyExisted());

    // A second Create on the same name still succeeds and reports that the name was already there.
    auto second = NamedMutex::Create(name);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->AlreadyExisted());

    // The default namespace is the session's.
    auto local = NamedMutex::Create("Local\\" + name);
    ASSERT_TRUE(local);
    EXPECT_TRUE(local->AlreadyExisted());

    // The "Global\\" name is a different mutex, so it is created new.
    auto global = NamedMutex::Create("Global\\" + name);
    ASSERT_TRUE(global);
    EXPECT_FALSE(global->AlreadyExisted());
}

TEST(NamedMutexTest, OpenFindsOnlyExistingMutexes) {
    const std::string name = UniqueName("TvRemoteConnection_");
    EXPECT_FALSE(NamedMutex::Open(name));
    {
        auto created = NamedMutex::Create(name);
        ASSERT_TRUE(created);
        EXPECT_TRUE(NamedMutex::Open(name));
    }
    // The last handle closed: the mutex is gone.
    EXPECT_FALSE(NamedMutex::Open(name));
    auto again = NamedMutex::Create(name);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->AlreadyExisted());
}

TEST(NamedMutexTest, OwnerMayTakeItAgainAndReleasesEachWait) {
    auto mutex = NamedMutex::Create(UniqueName("Recursive"));
    ASSERT_TRUE(mutex);
    EXPECT_FALSE(mutex->Release());  // not owned yet
    EXPECT_EQ(mutex->Wait(0), MutexWait::Owned);
    EXPECT_EQ(mutex->Wait(0), MutexWait::Owned);
    // Each of the two waits needs its own release; a third release finds the mutex no longer
    // owned.
    EXPECT_TRUE(mutex->Release());
    EXPECT_TRUE(mutex->Release());
    EXPECT_FALSE(mutex->Release());
}

TEST(NamedMutexTest, ThreadsOfOneProcessOwnItInTurn) {
    const std::string name = UniqueName("Threads");
    auto mutex = NamedMutex::Create(name);
    ASSERT_TRUE(mutex);
    ASSERT_EQ(mutex->Wait(), MutexWait::Owned);

    // Open gives a second handle to the same mutex, which the other threads use.
    auto other = NamedMutex::Open(name);
    ASSERT_TRUE(other);
    MutexWait whileOwned = MutexWait::Failed;
    bool releasedByOther = true;
    test::BoundedThread([&] {
        // This wait times out after 50 ms because the test thread owns the mutex through the first
        // handle.
        whileOwned = other->Wait(50);
        releasedByOther = mutex->Release();  // only the owning thread may release
    }).Join("the other thread's wait of 50 ms and its release to end");
    EXPECT_EQ(whileOwned, MutexWait::TimedOut);
    EXPECT_FALSE(releasedByOther);

    MutexWait afterRelease = MutexWait::Failed;
    // The waiter blocks until the release below, then takes the mutex and releases it. If it
    // starts after that release it finds the mutex free, so the result is Owned either way.
    test::BoundedThread waiter([&] {
        afterRelease = other->Wait();
        other->Release();
    });
    ASSERT_TRUE(mutex->Release());
    waiter.Join("the release to wake the waiting thread");
    EXPECT_EQ(afterRelease, MutexWait::Owned);
}

TEST(NamedMutexTest, ThreadEndingWhileOwningAbandonsIt) {
    auto mutex = NamedMutex::Create(UniqueName("AbandonThread"));
    ASSERT_TRUE(mutex);
    test::BoundedThread([&] {
        ASSERT_EQ(mutex->Wait(), MutexWait::Owned);
    }).Join("the thread that takes the mutex to end");
    // A thread that ended while owning the mutex leaves it to the next waiter, which is expected
    // to get Owned within 1 s rather than time out.
    EXPECT_EQ(mutex->Wait(1000), MutexWait::Owned);
    EXPECT_TRUE(mutex->Release());
}

TEST(NamedMutexTest, LockOwnsForItsScope) {
    auto mutex = NamedMutex::Create(UniqueName("Scoped"));
    ASSERT_TRUE(mutex);
    {
        MutexLock lock(*mutex);
        EXPECT_TRUE(lock.Owned());
        MutexWait inside = MutexWait::Failed;
        test::BoundedThread([&] {
            inside = mutex->Wait(20);
        }).Join("the other thread's wait of 20 ms to end");
        EXPECT_EQ(inside, MutexWait::TimedOut);
    }
    MutexWait after = MutexWait::Failed;
    test::BoundedThread([&] {
        // Once the scope above has ended the lock has released the mutex, so a lock on another
        // thread with a wait of at most 1 s owns it.
        MutexLock lock(*mutex, 1000);
        after = lock.Result();
    }).Join("the other thread's lock of at most 1 s to end");
    EXPECT_EQ(after, MutexWait::Owned);
}

TEST(NamedMutexTest, OtherProcessWaitsWhileOwned) {
    const std::string name = UniqueName("TvVonel7x");
    auto mutex = NamedMutex::Create(name);
    ASSERT_TRUE(mutex);
    ASSERT_EQ(mutex->Wait(), MutexWait::Owned);
    // While this process owns the mutex, the child in the "mutex-try" role reports a timeout;
    // after the release the same role reports ownership.
    EXPECT_EQ(RunSelf({"mutex-try", name}), contract::kChildTimedOut);
    ASSERT_TRUE(mutex->Release());
    EXPECT_EQ(RunSelf({"mutex-try", name}), contract::kChildOwned);
}

TEST(NamedMutexTest, OtherProcessSeesItExist) {
    const std::string name = UniqueName("Instance");
    auto mutex = NamedMutex::Create(name);
    ASSERT_TRUE(mutex);
    EXPECT_EQ(RunSelf({"mutex-create", name}), contract::kChildAlreadyExisted);
}

// A process that ended (also by a crash) leaves nothing behind: the next instance is first.
TEST(NamedMutexTest, EndedProcessLeavesNoMutex) {
    const std::string name = UniqueName("Gone");
    EXPECT_EQ(RunSelf({"mutex-create", name}), contract::kChildCreatedNew);
    // The first child created the mutex new and ended. The second takes ownership and ends while
    // owning it. Afterwards this process still creates the mutex as new and can take it at once.
    EXPECT_EQ(RunSelf({"mutex-abandon", name}), contract::kChildOwned);
    auto mutex = NamedMutex::Create(name);
    ASSERT_TRUE(mutex);
    EXPECT_FALSE(mutex->AlreadyExisted());
    EXPECT_EQ(mutex->Wait(0), MutexWait::Owned);
}

TEST(NamedMutexTest, ProcessEndingWhileOwningAbandonsIt) {
    const std::string name = UniqueName("Global\\TvAbandon");
    auto mutex = NamedMutex::Create(name);
    ASSERT_TRUE(mutex);
    // This process keeps its handle open, so the mutex outlives the child that ends while owning
    // it, and the next wait here gets it.
    ASSERT_EQ(RunSelf({"mutex-abandon", name}), contract::kChildOwned);
    EXPECT_EQ(mutex->Wait(1000), MutexWait::Owned);
    EXPECT_TRUE(mutex->Release());
}

// Sessions exist only on the simulated machine under test (Wine runs one session).
TEST(NamedMutexTest, SessionNamesAreSeparateGlobalNamesShared) {
    if (!contract::SimulatedMachine()) {
        GTEST_SKIP() << "needs a second session";
    }
    const std::string name = UniqueName("Tolvane2DngDetect");
    auto local = NamedMutex::Create(name);
    auto global = NamedMutex::Create("Global\\" + name);
    ASSERT_TRUE(local && global);
    // The second argument of RunSelf chooses the child's session. In session 2 the bare and
    // "Local\\" names give new mutexes, and in session 0 the bare name finds the one made here.
    // The "Global\\" name is found from session 2 as well.
    EXPECT_EQ(RunSelf({"mutex-create", name}, 2), contract::kChildCreatedNew);
    EXPECT_EQ(RunSelf({"mutex-create", "Local\\" + name}, 2), contract::kChildCreatedNew);
    EXPECT_EQ(RunSelf({"mutex-create", name}, 0), contract::kChildAlreadyExisted);
    EXPECT_EQ(RunSelf({"mutex-create", "Global\\" + name}, 2), contract::kChildAlreadyExisted);
}

}  // namespace
}  // namespace tv::platform
