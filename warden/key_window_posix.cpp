// The key-arrival thread on the simulated machine: the machine's device notices take the place
// of the hidden window's WM_DEVICECHANGE broadcasts.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "device_notice_posix.h"
#include "warden/key_arrival.h"
#include "warden/key_window.h"

namespace tv {
namespace {

// How often the thread looks at the stop request while no notice comes.
constexpr uint32_t kStopSliceMs = 50;

}  // namespace

struct KeyWindowThread::State {
    explicit State(TokenList& owner) : list(owner) {}

    void Run() {
        platform::posix::DeviceNoticeReceiver receiver;
        KeyArrival arrival(list);
        MarkReady();
        if (!receiver.isOpen()) {
            return;
        }
        while (!stop.load()) {
            auto notice = receiver.wait(kStopSliceMs);
            // A removal that made the decision act closes the window: no more keys watched.
            if (notice && arrival.OnDeviceChange(notice->event, notice->interfaceName)) {
                return;
            }
        }
    }

    void MarkReady() {
        std::lock_guard lock(mutex);
        ready = true;
        readyChanged.notify_all();
    }

    TokenList& list;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable readyChanged;
    bool ready = false;
    std::thread thread;
};

std::unique_ptr<KeyWindowThread> KeyWindowThread::Start(TokenList& list) {
    auto state = std::make_unique<State>(list);
    try {
        state->thread = std::thread([raw = state.get()] { raw->Run(); });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return std::unique_ptr<KeyWindowThread>(new KeyWindowThread(std::move(state)));
}

KeyWindowThread::KeyWindowThread(std::unique_ptr<State> state) : state_(std::move(state)) {}

KeyWindowThread::~KeyWindowThread() {
    Stop();
}

void KeyWindowThread::Stop() {
    if (!state_->thread.joinable()) {
        return;
    }
    {
        std::unique_lock lock(state_->mutex);
        state_->readyChanged.wait(lock, [this] { return state_->ready; });
    }
    state_->stop = true;
    state_->thread.join();
}

}  // namespace tv
