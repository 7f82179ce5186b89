/*
 * Implements the per-thread loop with one epoll instance watching a wake eventfd and every
 * descriptor given to Watch. Tasks, timers, watches and the quit code sit in one mutex-guarded
 * State, so other threads can feed the loop and then write to the eventfd to cut its wait short.
 * Each pass of Run sleeps until the earliest timer is due, then dispatches ready descriptors,
 * posted tasks and due timers in that order, stopping between handlers once a quit code is set.
 */
#include "machine/message_loop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>

namespace tv::machine {
namespace {

using Clock = std::chrono::steady_clock;
using TimerKey = std::pair<uintptr_t, uintptr_t>;

// The loop last constructed on this thread, read by Current and ThreadMessageLoop.
thread_local MessageLoop* currentLoop = nullptr;

struct Timer {
    std::chrono::milliseconds period;
    Clock::time_point due;
    std::function<void()> onTimer;
};

}  // namespace

struct MessageLoop::State {
    UniqueFd epoll{::epoll_create1(EPOLL_CLOEXEC)};
    // Non-blocking so that draining it in Run never stalls; each write adds to its counter, and
    // one read clears it.
    UniqueFd wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    std::mutex mutex;
    std::deque<std::function<void()>> posted;
    std::map<TimerKey, Timer> timers;
    std::map<int, std::shared_ptr<std::function<void()>>> watches;
    std::optional<int> quitCode;

    bool Quitting() {
        std::lock_guard lock(mutex);
        return quitCode.has_value();
    }

    void Wake() {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(wake.get(), &one, sizeof(one));
    }

    // Milliseconds until the next timer is due; -1 without timers.
    int WaitMs() {
        std::lock_guard lock(mutex);
        // Pending tasks or a set quit code mean no sleeping at all.
        if (!posted.empty() || quitCode) {
            return 0;
        }
        std::optional<Clock::time_point> next;
        for (const auto& [key, timer] : timers) {
            if (!next || timer.due < *next) {
                next = timer.due;
            }
        }
        if (!next) {
            return -1;
        }
        // Rounded up, so a timer due in 2.3 ms gives a 3 ms wait and is already due when
        // epoll_wait returns; overdue timers give 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now());
        return left.count() < 0 ? 0 : int(std::min<int64_t>(left.count(), INT32_MAX));
    }

    // Each due timer fires once; it is re-armed a period after now, as Win32 timers are.
    void FireDueTimers() {
        const auto now = Clock::now();
        std::vector<TimerKey> due;
        {
            std::lock_guard lock(mutex);
            // Keys are collected first and handlers run with the mutex released, so a handler may
            // post, set or kill timers without deadlock.
            for (const auto& [key, timer] : timers) {
                if (timer.due <= now) {
                    due.push_back(key);
                }
            }
        }
        for (const TimerKey& key : due) {
            std::function<void()> onTimer;
            {
                std::lock_guard lock(mutex);
                auto timer = timers.find(key);
                if (timer == timers.end() || timer->second.due > now) {
                    continue;  // killed or set anew by an earlier handler
                }
                // Re-armed before the handler runs, so a SetTimer or KillTimer inside the handler
                // has the last word; a late loop fires the timer once, not once per missed period.
                timer->second.due = Clock::now() + timer->second.period;
                onTimer = timer->second.onTimer;
            }
            onTimer();
            if (Quitting()) {
                return;
            }
        }
    }

    void RunPosted() {
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard lock(mutex);
            // Tasks posted while these run wait for the next pass, which then does not sleep.
            tasks.swap(posted);
        }
        while (!tasks.empty()) {
            tasks.front()();
            tasks.pop_front();
            std::lock_guard lock(mutex);
            // Checked after each task; the rest of the batch goes back in front of anything posted
            // meanwhile, keeping its order.
            if (quitCode && !tasks.empty()) {
                // Messages after the quit stay queued, as they do behind WM_QUIT.
                posted.insert(posted.begin(), std::make_move_iterator(tasks.begin()),
                              std::make_move_iterator(tasks.end()));
                return;
            }
        }
    }
};

MessageLoop::MessageLoop() : state_(std::make_unique<State>()) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = state_->wake.get();
    ::epoll_ctl(state_->epoll.get(), EPOLL_CTL_ADD, state_->wake.get(), &event);
    currentLoop = this;
}

MessageLoop::~MessageLoop() {
    // Cleared only when no later loop on this thread has taken its place.
    if (currentLoop == this) {
        currentLoop = nullptr;
    }
}

MessageLoop* MessageLoop::Current() {
    return currentLoop;
}

void MessageLoop::Post(std::function<void()> task) {
    {
        std::lock_guard lock(state_->mutex);
        state_->posted.push_back(std::move(task));
    }
    // The wake lets a loop already sleeping in epoll_wait see the task at once.
    state_->Wake();
}

void MessageLoop::SetTimer(uintptr_t window, uintptr_t id, uint32_t ms,
                           std::function<void()> onTimer) {
    {
        std::lock_guard lock(state_->mutex);
        const auto period = std::chrono::milliseconds(ms);
        state_->timers[{window, id}] = Timer{period, Clock::now() + period, std::move(onTimer)};
    }
    // The wake makes a sleeping loop recompute its timeout for the new timer.
    state_->Wake();
}

void MessageLoop::KillTimer(uintptr_t window, uintptr_t id) {
    std::lock_guard lock(state_->mutex);
    state_->timers.erase({window, id});
}

void MessageLoop::KillTimers(uintptr_t window) {
    std::lock_guard lock(state_->mutex);
    std::erase_if(state_->timers,
                  [window](const auto& entry) { return entry.first.first == window; });
}

bool MessageLoop::Watch(int fd, std::function<void()> onReadable) {
    {
        std::lock_guard lock(state_->mutex);
        // Stored before the descriptor joins epoll, so the next wait finds its handler; held by
        // shared_ptr so that an Unwatch from inside the handler does not destroy the running
        // function.
        state_->watches[fd] = std::make_shared<std::function<void()>>(std::move(onReadable));
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    // If epoll refuses the descriptor, the handler is dropped and false is returned.
    if (::epoll_ctl(state_->epoll.get(), EPOLL_CTL_ADD, fd, &event) != 0) {
        std::lock_guard lock(state_->mutex);
        state_->watches.erase(fd);
        return false;
    }
    return true;
}

void MessageLoop::Unwatch(int fd) {
    ::epoll_ctl(state_->epoll.get(), EPOLL_CTL_DEL, fd, nullptr);
    std::lock_guard lock(state_->mutex);
    state_->watches.erase(fd);
}

int MessageLoop::Run() {
    constexpr int kEventsPerWait = 16;
    for (;;) {
        {
            std::lock_guard lock(state_->mutex);
            if (state_->quitCode) {
                // The code is taken out, so the same loop can be run again afterwards.
                return *std::exchange(state_->quitCode, std::nullopt);
            }
        }
        epoll_event events[kEventsPerWait];
        const int ready =
            ::epoll_wait(state_->epoll.get(), events, kEventsPerWait, state_->WaitMs());
        // An interrupted wait is a pass with no events; posted tasks and timers are still checked.
        if (ready < 0 && errno != EINTR) {
            return -1;
        }
        for (int i = 0; i < ready; ++i) {
            const int fd = events[i].data.fd;
            if (fd == state_->wake.get()) {
                uint64_t count;
                // One read clears the counter, however many wakes were written.
                [[maybe_unused]] ssize_t got = ::read(fd, &count, sizeof(count));
                continue;
            }
            std::shared_ptr<std::function<void()>> handler;
            {
                std::lock_guard lock(state_->mutex);
                auto watch = state_->watches.find(fd);
                if (watch != state_->watches.end()) {
                    handler = watch->second;
                }
            }
            // A handler is skipped once an earlier one in the same batch has quit.
            if (handler && !state_->Quitting()) {
                (*handler)();
            }
        }
        if (!state_->Quitting()) {
            state_->RunPosted();
        }
        if (!state_->Quitting()) {
            state_->FireDueTimers();
        }
    }
}

void MessageLoop::Quit(int code) {
    {
        std::lock_guard lock(state_->mutex);
        state_->quitCode = code;
    }
    state_->Wake();
}

MessageLoop& ThreadMessageLoop() {
    thread_local std::unique_ptr<MessageLoop> made;
    // The loop found here may be one the caller constructed itself; only a loop made below is
    // owned by this thread's made.
    if (MessageLoop* current = MessageLoop::Current()) {
        return *current;
    }
    made = std::make_unique<MessageLoop>();
    return *made;
}

}  // namespace tv::machine
