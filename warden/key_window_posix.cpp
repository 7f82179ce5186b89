// The key-arrival thread on the simulated machine: the machine's device notices take the place
// of the hidden window's WM_DEVICECHANGE broadcasts.

#include <condition_variable>
#include <mutex>
#include <thread>

#include "machine/device_notice.h"
#include "machine/message_loop.h"
#include "warden/key_arrival.h"
#include "warden/key_window.h"

namespace tv {

struct KeyWindowThread::State {
    explicit State(TokenList& owner) : list(owner) {}

    // The window's own message loop: it sleeps until a device notice comes or Stop() quits it.
    void Run() {
        machine::MessageLoop windowLoop;
        machine::DeviceNoticeReceiver receiver;
        KeyArrival arrival(list);
        MarkReady(windowLoop);
        if (receiver.isOpen()) {
            Watch(windowLoop, receiver, arrival);
        }
        std::lock_guard lock(mutex);
        loop = nullptr;
    }

    static void Watch(machine::MessageLoop& windowLoop, machine::DeviceNoticeReceiver& receiver,
                      KeyArrival& arrival) {
        windowLoop.Watch(receiver.descriptor(), [&] {
            auto notice = receiver.wait(0);
            // A removal that made the decision act closes the window: no more keys watched.
            if (notice && arrival.OnDeviceChange(notice->event, notice->interfaceName)) {
                windowLoop.Quit(0);
            }
        });
        windowLoop.Run();
    }

    void MarkReady(machine::MessageLoop& windowLoop) {
        std::lock_guard lock(mutex);
        loop = &windowLoop;
        ready = true;
        readyChanged.notify_all();
    }

    TokenList& list;
    std::mutex mutex;
    std::condition_variable readyChanged;
    bool ready = false;
    machine::MessageLoop* loop = nullptr;  // while the window runs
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
        if (state_->loop != nullptr) {
            state_->loop->Quit(0);
        }
    }
    state_->thread.join();
}

}  // namespace tv
