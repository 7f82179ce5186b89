/*
 * Delivers Windows session-change notices to the caller through a queue. A thread started by the
 * constructor creates a hidden window, registers it for session notices and pumps its messages;
 * WindowProc pushes each notice under the mutex, and Next waits on the condition variable to pop
 * them. Post injects notices the same way, Close wakes waiters for good, and the destructor closes
 * the window so the pump ends before the thread is joined.
 */
#include "tv/platform/session_notices.h"

#include <windows.h>

#include <wtsapi32.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tv::platform {
namespace {

constexpr wchar_t kWindowClass[] = L"TvSessionNoticeWindow";

}  // namespace

// The notices arrive as WM_WTSSESSION_CHANGE at a hidden window that a thread of the listener
// owns, so that the logic waits for them as it does on the simulated machine.
struct SessionNoticeListener::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<SessionNotice> notices;
    bool closed = false;
    // Turns true once Run has tried to create and register the window, whether or not that worked.
    bool started = false;
    bool listening = false;
    HWND window = nullptr;
    std::thread thread;

    void Push(const SessionNotice& notice) {
        {
            std::lock_guard lock(mutex);
            notices.push_back(notice);
        }
        changed.notify_all();
    }

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // GWLP_USERDATA is zero until Run stores the state pointer after creation, so messages
        // sent during creation fall through to DefWindowProcW.
        auto* state = reinterpret_cast<State*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_WTSSESSION_CHANGE && state != nullptr) {
            // wParam carries the kind of change and lParam the session id.
            state->Push({SessionChange(uint32_t(wParam)), uint32_t(lParam)});
            return 0;
        }
        // Reached after the destructor's WM_CLOSE: unregisters and ends this thread's message
        // loop.
        if (message == WM_DESTROY) {
            ::WTSUnRegisterSessionNotification(window);
            ::PostQuitMessage(0);
            return 0;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    void Run(DWORD scopeFlag) {
        HINSTANCE instance = ::GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kWindowClass;
        ::RegisterClassExW(&windowClass);
        HWND created = ::CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                         instance, nullptr);
        if (created != nullptr) {
            ::SetWindowLongPtrW(created, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        }
        // A failed registration still leaves the window and its pump running; only IsListening
        // reports false.
        const bool registered =
            created != nullptr && ::WTSRegisterSessionNotification(created, scopeFlag);
        {
            std::lock_guard lock(mutex);
            window = created;
            listening = registered;
            started = true;
        }
        changed.notify_all();
        if (created == nullptr) {
            return;
        }
        MSG message;
        // GetMessageW returns 0 on the quit posted from WM_DESTROY and -1 on error; both end the
        // loop.
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::DispatchMessageW(&message);
        }
    }
};

SessionNoticeListener::SessionNoticeListener(Scope scope) : state_(std::make_unique<State>()) {
    const DWORD flag =
        scope == Scope::AllSessions ? NOTIFY_FOR_ALL_SESSIONS : NOTIFY_FOR_THIS_SESSION;
    State* state = state_.get();
    state->thread = std::thread([state, flag] { state->Run(flag); });
    std::unique_lock lock(state->mutex);
    // Waits until Run has published window and listening, so IsListening and the destructor never
    // read them unset.
    state->changed.wait(lock, [state] { return state->started; });
}

SessionNoticeListener::~SessionNoticeListener() {
    Close();
    HWND window;
    {
        std::lock_guard lock(state_->mutex);
        window = state_->window;
    }
    // The window belongs to the listener thread, so it is asked to close by posting; with no
    // window Run has already returned and join does not wait.
    if (window != nullptr) {
        ::PostMessageW(window, WM_CLOSE, 0, 0);
    }
    state_->thread.join();
}

bool SessionNoticeListener::IsListening() const {
    std::lock_guard lock(state_->mutex);
    return state_->listening;
}

std::optional<SessionNotice> SessionNoticeListener::Next(uint32_t timeoutMs) {
    std::unique_lock lock(state_->mutex);
    auto ready = [this] { return state_->closed || !state_->notices.empty(); };
    if (timeoutMs == kWaitForever) {
        state_->changed.wait(lock, ready);
    } else if (!state_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
        return std::nullopt;
    }
    // closed wins over queued notices: after Close, Next returns nothing even if notices remain.
    if (state_->closed) {
        return std::nullopt;
    }
    SessionNotice notice = state_->notices.front();
    state_->notices.pop_front();
    return notice;
}

void SessionNoticeListener::Post(const SessionNotice& notice) {
    state_->Push(notice);
}

void SessionNoticeListener::Close() {
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
    }
    state_->changed.notify_all();
}

}  // namespace tv::platform
