// The key-arrival thread's life: started by the token list, stopped by its release. The window
// itself is the platform's device-notice window.

#include "warden/key_window.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "tv/platform/device_notice_window.h"
#include "warden/key_arrival.h"

namespace tv {

constexpr char kKeyWindowClass[] = "TvDongleDetect_TvWarden2";
constexpr char kKeyWindowName[] = "TvDongleDetectWindow_TvWarden2";

struct KeyWindowThread::State : platform::DeviceNoticeProcedure {
    explicit State(TokenList& owner) : list(owner) {}

    void Run() {
        window.Run(*this, [this] {
            std::lock_guard lock(mutex);
            ready = true;
            readyChanged.notify_all();
        });
    }

    // The key window's creation opens the detect mutex.
    void OnCreate() override { arrival.emplace(list); }

    // A removal that made the decision act closes the window: no more keys watched.
    bool OnDeviceChange(uint32_t event, std::string_view interfaceName) override {
        return arrival && arrival->OnDeviceChange(event, interfaceName);
    }

    TokenList& list;
    std::optional<KeyArrival> arrival;
    platform::DeviceNoticeWindow window{kKeyWindowClass, kKeyWindowName};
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
    state_->window.Close();
    state_->thread.join();
}

}  // namespace tv
