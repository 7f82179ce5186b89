#pragma once

// The binding jobs, run one at a time in order of arrival on one job thread. At most
// kMaxWaitingJobs wait; a record beyond that is dropped, so a flood of records costs neither
// threads nor memory.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "service/session_binding_job.h"
#include "service/stop_signal.h"

namespace tv::service {

inline constexpr size_t kMaxWaitingJobs = 32;

class JobQueue {
  public:
    using Runner = std::function<void(const SessionJob& job, const StopSignal& stop)>;

    explicit JobQueue(Runner runner);
    // Ends the running job at its next pause, drops the waiting ones and joins the job thread.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // False (with a trace) when kMaxWaitingJobs jobs already wait.
    bool Submit(SessionJob job);

  private:
    void Serve();

    Runner runner_;
    StopSignal stop_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<SessionJob> waiting_;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace tv::service
