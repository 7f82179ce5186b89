#pragma once

// A test's helper thread whose join has a bound: a thread that does not end fails the test
// program with what did not happen, where a plain join would hang it.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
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

}  // namespace tv::test
