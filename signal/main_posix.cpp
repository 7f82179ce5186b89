// TvSignal2 on the simulated machine. The main window's messages come from the machine: session
// notices (SessionNoticeListener), the close another program sends to the window of class
// TvSignal2Class, and the WM_CLOSE the key-notice reader posts. Test-only: TV_SIGNAL_TIMINGS
// shortens the waits ("attempts=n,openpause=ms,cycle=ms,responder=ms").

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "core/session/session_end.h"
#include "signal/signal_window.h"
#include "top_window_posix.h"
#include "tv/platform/session_notices.h"

namespace {

// How often the endpoint's thread looks at its stop request.
constexpr uint32_t kStopSliceMs = 50;

struct Message {
    enum class Kind { SessionChange, Close } kind;
    uint32_t code = 0;
    tv::platform::posix::UniqueFd closeConnection;
};

// The main window's posted messages, in order.
class MessageQueue {
  public:
    void Post(Message message) {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
        posted_.notify_one();
    }
    Message Get() {
        std::unique_lock lock(mutex_);
        posted_.wait(lock, [this] { return !messages_.empty(); });
        Message message = std::move(messages_.front());
        messages_.pop_front();
        return message;
    }

  private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Message> messages_;
};

tv::SignalTimings Timings() {
    const char* text = std::getenv("TV_SIGNAL_TIMINGS");
    if (text == nullptr) {
        return {};
    }
    return tv::ParseSignalTimings(text).value_or(tv::SignalTimings{});
}

}  // namespace

int main() {
    // Traces reach the machine's log as they are printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    auto instanceMutex = tv::PrepareSignalStart();
    if (!instanceMutex) {
        return 0;
    }
    MessageQueue queue;
    std::atomic<bool> stop{false};
    tv::platform::posix::TopWindowEndpoint endpoint(tv::kSignalWindowClass);
    std::thread closer([&] {
        for (;;) {
            auto connection = endpoint.waitClose(stop, kStopSliceMs);
            if (!connection.valid()) {
                return;
            }
            queue.Post(Message{Message::Kind::Close, 0, std::move(connection)});
        }
    });
    tv::SignalWindow window(std::move(*instanceMutex), Timings(), [&queue] {
        queue.Post(Message{Message::Kind::Close, 0, {}});
    });
    tv::platform::posix::UniqueFd handledClose;
    if (window.OnCreate()) {
        tv::platform::SessionNoticeListener notices(
            tv::platform::SessionNoticeListener::Scope::OwnSession);
        std::thread noticeReader([&] {
            while (auto notice = notices.Next(tv::platform::kWaitForever)) {
                queue.Post(Message{Message::Kind::SessionChange, uint32_t(notice->change), {}});
            }
        });
        for (bool running = true; running;) {
            Message message = queue.Get();
            if (message.kind == Message::Kind::Close) {
                handledClose = std::move(message.closeConnection);
                running = false;
            } else {
                running = !tv::EndsOnSessionChange(message.code);
            }
        }
        notices.Close();
        noticeReader.join();
    }
    window.OnDestroy();
    stop = true;
    closer.join();
    // The sender of a close returns once the teardown is done: the connection closes here.
    handledClose.reset();
    return 0;
}
