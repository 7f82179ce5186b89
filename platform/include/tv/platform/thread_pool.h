#pragma once

// The system thread pool: a periodic timer whose callbacks run on pool threads (and may
// overlap when one outlasts the period), and work items queued to it.

#include <cstdint>
#include <memory>

namespace tv::platform {

using ThreadPoolCallback = void (*)(void* context);

// CreateThreadpoolTimer / SetThreadpoolTimer / CloseThreadpoolTimer.
class ThreadPoolTimer {
  public:
    // Nothing, with the system's error code in `error`, when the timer cannot be made.
    static std::unique_ptr<ThreadPoolTimer> Create(ThreadPoolCallback callback, void* context,
                                                   uint32_t& error);
    // Close()s the timer.
    ~ThreadPoolTimer();
    ThreadPoolTimer(const ThreadPoolTimer&) = delete;
    ThreadPoolTimer& operator=(const ThreadPoolTimer&) = delete;

    // First callback `dueMs` from now, then every `periodMs` (0: once).
    void Set(uint32_t dueMs, uint32_t periodMs);

    // No callback starts any more; returns once the running ones have returned, so what they
    // use may be freed afterwards. Called at most once with effect.
    void Close();

    struct State;

  private:
    explicit ThreadPoolTimer(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// QueueUserWorkItem: runs `callback(context)` once on a pool thread; `longFunction` reserves a
// thread for a callback that runs for a long time (WT_EXECUTELONGFUNCTION). False, with the
// system's error code in `error`, when it could not be queued.
bool QueueWorkItem(ThreadPoolCallback callback, void* context, bool longFunction, uint32_t& error);

}  // namespace tv::platform
