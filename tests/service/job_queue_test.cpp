/*
 * Checks JobQueue with runners that block. Jobs run one at a time, in submission order, on a
 * single worker thread that is not the caller's. At most kMaxWaitingJobs may wait behind the
 * running job. Destroying the queue sets the running job's StopSignal, and jobs still waiting
 * never start.
 */
#include "service/job_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace tv::service {
namespace {

// Job n carries slot n and SID "S-n", so the slot recorded by the runner identifies the job.
SessionJob Job(int number) {
    return SessionJob{"S-" + std::to_string(number), "", "", int16_t(number)};
}

// A runner whose first job blocks until released, so that later ones pile up.
struct BlockingRunner {
    std::mutex mutex;
    std::vector<int16_t> ran;
    std::set<std::thread::id> threads;
    StopSignal release;
    std::atomic<bool> firstStarted{false};

    JobQueue::Runner Runner() {
        return [this](const SessionJob& job, const StopSignal&) {
            {
                std::lock_guard lock(mutex);
                ran.push_back(job.SlotNo);
                threads.insert(std::this_thread::get_id());
            }
            // This is set after the job is recorded. Once the test sees it, job 0 is running and
            // no longer waiting.
            firstStarted = true;
            // The loop polls every 10 ms until release is set; every job after the first finds it
            // already set.
            while (!release.WaitFor(10)) {
            }
        };
    }
};

TEST(JobQueue, RunsJobsOneAtATimeInOrderOnOneThread) {
    BlockingRunner runner;
    {
        JobQueue queue(runner.Runner());
        ASSERT_TRUE(queue.Submit(Job(0)));
        while (!runner.firstStarted) {
            std::this_thread::yield();
        }
        // While job 0 runs, exactly kMaxWaitingJobs more are accepted, and the next is refused.
        for (int i = 1; i <= int(kMaxWaitingJobs); ++i) {
            EXPECT_TRUE(queue.Submit(Job(i)));
        }
        EXPECT_FALSE(queue.Submit(Job(99)));
        runner.release.Set();
        // The test busy-waits under the lock until every job has run, so the queue is not
        // destroyed with jobs still waiting.
        while (true) {
            std::lock_guard lock(runner.mutex);
            if (runner.ran.size() == kMaxWaitingJobs + 1) {
                break;
            }
        }
    }
    std::vector<int16_t> expected;
    for (int i = 0; i <= int(kMaxWaitingJobs); ++i) {
        expected.push_back(int16_t(i));
    }
    EXPECT_EQ(runner.ran, expected);
    // A single thread id for all jobs, and not the test's own, shows that Submit never runs a job
    // on the caller's thread.
    EXPECT_EQ(runner.threads.size(), 1u);
    EXPECT_NE(*runner.threads.begin(), std::this_thread::get_id());
}

TEST(JobQueue, EndingStopsTheRunningJobAndDropsTheWaiting) {
    std::atomic<int> started{0};
    std::atomic<bool> sawStop{false};
    {
        JobQueue queue([&](const SessionJob&, const StopSignal& stop) {
            ++started;
            // A job's pass pause: ends as soon as the queue ends.
            sawStop = stop.WaitFor(60000);
        });
        queue.Submit(Job(1));
        queue.Submit(Job(2));
        while (started == 0) {
            std::this_thread::yield();
        }
    }
    EXPECT_TRUE(sawStop);
    // Job 2 was still waiting when the queue ended, so it never started.
    EXPECT_EQ(started, 1);
}

}  // namespace
}  // namespace tv::service
