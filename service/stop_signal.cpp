#include "service/stop_signal.h"

#include <chrono>

namespace tv::service {

void StopSignal::Set() {
    // Notified under the lock: a waiter that returns may free the signal at once.
    std::lock_guard lock(mutex_);
    set_ = true;
    changed_.notify_all();
}

void StopSignal::Reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool StopSignal::IsSet() const {
    std::lock_guard lock(mutex_);
    return set_;
}

bool StopSignal::WaitFor(uint32_t ms) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return set_; });
}

}  // namespace tv::service
