#include "tv/platform/thread_pool.h"

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

namespace tv::platform {
namespace {

using Clock = std::chrono::steady_clock;

struct RunningCallback {
    std::thread thread;
    bool done = false;
};

}  // namespace

// One scheduler thread per timer sleeps until the next due time and starts each callback on a
// thread of its own, so a long callback delays no later one, as in the system pool.
struct ThreadPoolTimer::State {
    ThreadPoolCallback callback = nullptr;
    void* context = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool closing = false;
    Clock::time_point due;
    std::chrono::milliseconds period{0};
    uint64_t schedule = 0;  // bumped by every Set, so a wait for an older due time starts over
    std::list<RunningCallback> running;
    std::thread scheduler;

    void Schedule() {
        std::unique_lock lock(mutex);
        while (!closing) {
            if (!armed) {
                changed.wait(lock);
                continue;
            }
            const uint64_t seen = schedule;
            if (changed.wait_until(lock, due, [&] { return closing || schedule != seen; })) {
                continue;
            }
            JoinFinished();
            auto& slot = running.emplace_back();
            slot.thread = std::thread([this, &slot] {
                callback(context);
                std::lock_guard done(mutex);
                slot.done = true;
            });
            if (period.count() == 0) {
                armed = false;
            } else {
                due += period;
            }
        }
    }

    // Joins the callbacks that have returned, so a long-lived timer keeps no dead threads.
    void JoinFinished() {
        for (auto it = running.begin(); it != running.end();) {
            if (it->done) {
                it->thread.join();
                it = running.erase(it);
            } else {
                ++it;
            }
        }
    }
};

ThreadPoolTimer::ThreadPoolTimer(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<ThreadPoolTimer> ThreadPoolTimer::Create(ThreadPoolCallback callback, void* context,
                                                         uint32_t& error) {
    auto state = std::make_unique<State>();
    state->callback = callback;
    state->context = context;
    try {
        state->scheduler = std::thread([raw = state.get()] { raw->Schedule(); });
    } catch (const std::system_error& failure) {
        error = uint32_t(failure.code().value());
        return nullptr;
    }
    return std::unique_ptr<ThreadPoolTimer>(new ThreadPoolTimer(std::move(state)));
}

ThreadPoolTimer::~ThreadPoolTimer() {
    Close();
}

void ThreadPoolTimer::Set(uint32_t dueMs, uint32_t periodMs) {
    {
        std::lock_guard lock(state_->mutex);
        state_->armed = true;
        state_->due = Clock::now() + std::chrono::milliseconds(dueMs);
        state_->period = std::chrono::milliseconds(periodMs);
        ++state_->schedule;
    }
    state_->changed.notify_all();
}

void ThreadPoolTimer::Close() {
    {
        std::lock_guard lock(state_->mutex);
        state_->closing = true;
    }
    state_->changed.notify_all();
    if (state_->scheduler.joinable()) {
        state_->scheduler.join();
    }
    // The scheduler has ended, so nothing adds to the list any more.
    for (auto& callback : state_->running) {
        callback.thread.join();
    }
    state_->running.clear();
}

bool QueueWorkItem(ThreadPoolCallback callback, void* context, bool, uint32_t& error) {
    try {
        std::thread(callback, context).detach();
    } catch (const std::system_error& failure) {
        error = uint32_t(failure.code().value());
        return false;
    }
    return true;
}

}  // namespace tv::platform
