/*
 * Runs submitted jobs one at a time, in order of arrival, on one thread that the constructor
 * starts and the destructor joins. Submit adds to a bounded deque under the mutex and wakes that
 * thread. Serve takes one job, then runs it with the lock released. The stop signal passed to
 * every job is set only by the destructor.
 */
#include "service/job_queue.h"

#include <cstdio>

namespace tv::service {

// thread_ is the last member declared, so the mutex, condition variable and deque all exist before
// Serve starts on the new thread.
JobQueue::JobQueue(Runner runner) : runner_(std::move(runner)), thread_([this] { Serve(); }) {}

JobQueue::~JobQueue() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so Serve cannot miss the change between its check and its wait.
        ending_ = true;
    }
    // Setting stop_ ends the running job at its next pause. The jobs still waiting are never run
    // and are dropped with the deque.
    stop_.Set();
    queued_.notify_all();
    thread_.join();
}

bool JobQueue::Submit(SessionJob job) {
    {
        std::lock_guard lock(mutex_);
        if (waiting_.size() >= kMaxWaitingJobs) {
            std::printf("logon record dropped: %zu jobs already wait\n", waiting_.size());
            return false;
        }
        waiting_.push_back(std::move(job));
    }
    // The notification comes after the lock is released, so the woken thread does not block on the
    // mutex at once.
    queued_.notify_one();
    return true;
}

void JobQueue::Serve() {
    for (;;) {
        SessionJob job;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
            // ending_ is checked before the deque, so once it is set, no waiting job is started.
            if (ending_) {
                return;
            }
            job = std::move(waiting_.front());
            waiting_.pop_front();
        }
        // The job runs with the lock released, so Submit can keep queueing while a job runs.
        runner_(job, stop_);
    }
}

}  // namespace tv::service
