#pragma once

// A flag that one thread sets and others wait for with a time limit: the stop of the service
// reaching its intake and its job.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tv::service {

class StopSignal {
  public:
    void Set();
    void Reset();
    bool IsSet() const;

    // True as soon as the signal is set (at once when it already is), false after `ms`.
    bool WaitFor(uint32_t ms) const;

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool set_ = false;
};

}  // namespace tv::service
