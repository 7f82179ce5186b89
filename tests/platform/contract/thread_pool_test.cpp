/*
 * Tests the thread-pool wrappers. A periodic ThreadPoolTimer's ticks are held inside their
 * callback until released, which proves ticks overlap and that Close waits for running ticks and
 * starts no more. QueueWorkItem must run its callback exactly once with the given context. Both
 * tests share counters with their callbacks under a mutex and wake the test thread with a
 * condition variable.
 */
#include "tv/platform/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/support/bounded_thread.h"

namespace tv::platform {
namespace {

// A tick that holds on until the test lets it go, so the test can close the timer while it
// still runs.
struct HeldTicks {
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int finished = 0;
    int running = 0;
    // Peak number of ticks running together, updated as each tick starts.
    int mostAtOnce = 0;
    bool released = false;

    // Every tick blocks until released is set, so a second start while the first is blocked proves
    // the pool runs ticks in parallel.
    static void Tick(void* context) {
        auto* self = static_cast<HeldTicks*>(context);
        std::unique_lock lock(self->mutex);
        ++self->started;
        ++self->running;
        self->mostAtOnce = std::max(self->mostAtOnce, self->running);
        // Wakes WaitStarted so it sees the new started count.
        self->changed.notify_all();
        self->changed.wait(lock, [self] { return self->released; });
        --self->running;
        ++self->finished;
    }

    bool WaitStarted(int count) {
        std::unique_lock lock(mutex);
        // The 30-second bound makes a pool that never reaches the count fail instead of hanging.
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return started >= count; });
    }
};

TEST(ThreadPoolTest, CloseWaitsForTheRunningTickAndStartsNoMore) {
    HeldTicks ticks;
    uint32_t error = 0;
    auto timer = ThreadPoolTimer::Create(HeldTicks::Tick, &ticks, error);
    ASSERT_TRUE(timer) << error;
    timer->Set(10, 10);
    // Ticks overlap: a later one starts while the first still runs.
    ASSERT_TRUE(ticks.WaitStarted(2));
    // The 200 ms delay lets Close be called while ticks are still blocked, so Close itself must
    // wait for them.
    test::BoundedThread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::lock_guard lock(ticks.mutex);
        ticks.released = true;
        ticks.changed.notify_all();
    });
    timer->Close();
    int started = 0;
    {
        std::lock_guard lock(ticks.mutex);
        EXPECT_EQ(ticks.running, 0);
        // Close returned, so every tick that started must also have finished.
        EXPECT_EQ(ticks.finished, ticks.started);
        EXPECT_GE(ticks.mostAtOnce, 2);
        started = ticks.started;
    }
    releaser.Join("the releaser of the held ticks to end");
    // A tick started after Close would raise started during this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard lock(ticks.mutex);
    EXPECT_EQ(ticks.started, started);
}

TEST(ThreadPoolTest, WorkItemRunsOnceWithItsContext) {
    struct Item {
        std::mutex mutex;
        std::condition_variable done;
        int runs = 0;
    } item;
    uint32_t error = 0;
    ASSERT_TRUE(QueueWorkItem(
        [](void* context) {
            auto* self = static_cast<Item*>(context);
            std::lock_guard lock(self->mutex);
            ++self->runs;
            self->done.notify_all();
        },
        &item, true, error))
        << error;
    std::unique_lock lock(item.mutex);
    // Bounded wait so a work item that never runs fails the test.
    ASSERT_TRUE(item.done.wait_for(lock, std::chrono::seconds(30), [&] { return item.runs > 0; }));
    lock.unlock();
    // The pause gives a second, wrong run time to happen before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    lock.lock();
    EXPECT_EQ(item.runs, 1);
}

}  // namespace
}  // namespace tv::platform
