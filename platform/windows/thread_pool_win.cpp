/*
 * Runs callbacks on the Windows thread pool, once through QueueWorkItem or repeatedly through
 * ThreadPoolTimer. Both take a plain function and context pointer; the timer keeps them in a heap
 * State whose address is given to the pool and stays fixed for the timer's life.
 */
#include "tv/platform/thread_pool.h"

#include <windows.h>

namespace tv::platform {
namespace {

struct WorkItem {
    ThreadPoolCallback callback;
    void* context;
};

DWORD WINAPI RunQueuedWorkItem(LPVOID parameter) {
    // Copied and freed before the callback runs, so nothing is left to free afterwards.
    const WorkItem item = *static_cast<WorkItem*>(parameter);
    delete static_cast<WorkItem*>(parameter);
    item.callback(item.context);
    return 0;
}

}  // namespace

struct ThreadPoolTimer::State {
    ThreadPoolCallback callback = nullptr;
    void* context = nullptr;
    PTP_TIMER timer = nullptr;

    static VOID CALLBACK Tick(PTP_CALLBACK_INSTANCE, PVOID parameter, PTP_TIMER) {
        auto* state = static_cast<State*>(parameter);
        state->callback(state->context);
    }
};

ThreadPoolTimer::ThreadPoolTimer(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<ThreadPoolTimer> ThreadPoolTimer::Create(ThreadPoolCallback callback, void* context,
                                                         uint32_t& error) {
    auto state = std::make_unique<State>();
    state->callback = callback;
    state->context = context;
    state->timer = ::CreateThreadpoolTimer(&State::Tick, state.get(), nullptr);
    if (state->timer == nullptr) {
        error = ::GetLastError();
        return nullptr;
    }
    return std::unique_ptr<ThreadPoolTimer>(new ThreadPoolTimer(std::move(state)));
}

ThreadPoolTimer::~ThreadPoolTimer() {
    Close();
}

void ThreadPoolTimer::Set(uint32_t dueMs, uint32_t periodMs) {
    // A negative due time is relative, in units of 100 ns.
    const LONGLONG relative = -LONGLONG(dueMs) * 10000;
    // Example: dueMs 1500 gives -15,000,000, whose two's-complement bits are split across the two
    // FILETIME halves; periodMs 0 fires once.
    FILETIME due{};
    due.dwLowDateTime = DWORD(ULONGLONG(relative) & 0xFFFFFFFFu);
    due.dwHighDateTime = DWORD(ULONGLONG(relative) >> 32);
    ::SetThreadpoolTimer(state_->timer, &due, periodMs, 0);
}

void ThreadPoolTimer::Close() {
    // The timer is stopped, pending callbacks cancelled and running ones awaited before closing,
    // so none touches State afterwards; a null timer means Close already ran, making the
    // destructor's call a no-op.
    if (state_->timer == nullptr) {
        return;
    }
    ::SetThreadpoolTimer(state_->timer, nullptr, 0, 0);
    ::WaitForThreadpoolTimerCallbacks(state_->timer, TRUE);
    ::CloseThreadpoolTimer(state_->timer);
    state_->timer = nullptr;
}

bool QueueWorkItem(ThreadPoolCallback callback, void* context, bool longFunction, uint32_t& error) {
    // Owned by the queued work item on success; freed here only when queueing fails.
    auto* item = new WorkItem{callback, context};
    if (!::QueueUserWorkItem(RunQueuedWorkItem, item,
                             longFunction ? WT_EXECUTELONGFUNCTION : WT_EXECUTEDEFAULT)) {
        error = ::GetLastError();
        delete item;
        return false;
    }
    return true;
}

}  // namespace tv::platform
