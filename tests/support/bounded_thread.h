#pragma once

// A test's helper thread whose join has a bound: a thread that does not end fails the test
// program with what did not happen, where a plain join would hang it.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace tv::test {

class BoundedThread {
  public:
    static constexpr std::chrono::seconds kDefaultBound{30};

    template <typename Body>
    explicit BoundedThread(Body body)
        : done_(ended_.get_future()), thread_([this, body = std::move(body)]() mutable {
              body();
              ended_.set_value();
          }) {}

    ~BoundedThread() {
        if (thread_.joinable()) {
            Join("the helper thread to end");
        }
    }
    BoundedThread(const BoundedThread&) = delete;
    BoundedThread& operator=(const BoundedThread&) = delete;

    // Joins the thread once it has ended; `what` names the end awaited, for the failure.
    void Join(const std::string& what, std::chrono::milliseconds bound = kDefaultBound) {
        if (done_.wait_for(bound) != std::future_status::ready) {
            // The thread still uses this test's objects: nothing can safely go on.
            std::fprintf(stderr, "FAIL: waited %lld ms for %s, in vain\n",
                         static_cast<long long>(bound.count()), what.c_str());
            std::fflush(stderr);
            std::_Exit(1);
        }
        thread_.join();
    }

  private:
    std::promise<void> ended_;
    std::future<void> done_;
    std::thread thread_;
};

// A bound on a call that must run on the test's own thread (a message loop, a reader): the test
// program fails with what did not happen when the scope has not ended within the bound.
class BoundedScope {
  public:
    explicit BoundedScope(std::string what,
                          std::chrono::milliseconds bound = BoundedThread::kDefaultBound)
        : watcher_([this, what = std::move(what), bound] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!changed_.wait_for(lock, bound, [this] { return ended_; })) {
                  std::fprintf(stderr, "FAIL: waited %lld ms for %s, in vain\n",
                               static_cast<long long>(bound.count()), what.c_str());
                  std::fflush(stderr);
                  std::_Exit(1);
              }
          }) {}

    ~BoundedScope() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
        }
        changed_.notify_one();
        watcher_.join();
    }
    BoundedScope(const BoundedScope&) = delete;
    BoundedScope& operator=(const BoundedScope&) = delete;

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    std::thread watcher_;
};

}  // namespace tv::test
