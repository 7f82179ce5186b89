// TvWarden2 on the simulated machine. The main window's messages come from the machine:
// session notices (SessionNoticeListener), the close that "/stop" sends (the window endpoint of
// class TVWARDEN2) and the poll timer. Test-only: TV_WARDEN_TIMINGS shortens the waits
// ("first=ms,next=ms,pause=ms,probe=ms,attempts=n,openpause=ms,exchange=ms").

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "top_window_posix.h"
#include "tv/platform/session_notices.h"
#include "warden/warden_start.h"
#include "warden/warden_window.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often the window's threads look at their stop request.
constexpr uint32_t kStopSliceMs = 50;

struct Message {
    enum class Kind { Timer, SessionChange, Close } kind;
    uint32_t code = 0;
    tv::platform::posix::UniqueFd closeConnection;
};

// The main window's message queue with its one timer.
class MessageQueue {
  public:
    void Post(Message message) {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
        changed_.notify_one();
    }
    void SetTimer(uint32_t ms) { due_ = Clock::now() + std::chrono::milliseconds(ms); }
    void KillTimer() { due_.reset(); }

    Message Get() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!messages_.empty()) {
                Message message = std::move(messages_.front());
                messages_.pop_front();
                return message;
            }
            if (due_ && Clock::now() >= *due_) {
                return Message{Message::Kind::Timer, 0, {}};
            }
            if (due_) {
                changed_.wait_until(lock, *due_);
            } else {
                changed_.wait(lock);
            }
        }
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Message> messages_;
    std::optional<Clock::time_point> due_;
};

tv::WardenTimings Timings() {
    const char* text = std::getenv("TV_WARDEN_TIMINGS");
    if (text == nullptr) {
        return {};
    }
    return tv::ParseWardenTimings(text).value_or(tv::WardenTimings{});
}

std::string CommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            line += ' ';
        }
        line += argv[i];
    }
    return line;
}

int RunWindow(tv::WardenStart start, const tv::WardenTimings& timings) {
    MessageQueue queue;
    std::atomic<bool> stop{false};
    tv::platform::posix::TopWindowEndpoint endpoint(tv::kWardenWindowClass);
    std::thread closer([&] {
        for (;;) {
            auto connection = endpoint.waitClose(stop, kStopSliceMs);
            if (!connection.valid()) {
                return;
            }
            queue.Post(Message{Message::Kind::Close, 0, std::move(connection)});
        }
    });
    tv::WardenWindow window(std::move(start), timings);
    std::optional<tv::platform::SessionNoticeListener> notices;
    std::thread noticeReader;
    tv::platform::posix::UniqueFd handledClose;
    switch (window.OnCreate()) {
        case tv::CreateOutcome::Failed:
            window.OnDestroy();
            stop = true;
            closer.join();
            return tv::kExitNotWatching;
        case tv::CreateOutcome::Idle:
            break;
        case tv::CreateOutcome::Watching:
            if (auto first = window.FirstPollMs()) {
                queue.SetTimer(*first);
            }
            notices.emplace(tv::platform::SessionNoticeListener::Scope::OwnSession);
            noticeReader = std::thread([&] {
                while (auto notice = notices->Next(tv::platform::kWaitForever)) {
                    queue.Post(Message{Message::Kind::SessionChange, uint32_t(notice->change), {}});
                }
            });
            break;
    }
    for (bool running = true; running;) {
        Message message = queue.Get();
        switch (message.kind) {
            case Message::Kind::Timer:
                queue.KillTimer();
                if (auto next = window.OnPollTimer()) {
                    queue.SetTimer(*next);
                }
                break;
            case Message::Kind::SessionChange:
                running = !tv::WardenWindow::EndsOnSessionChange(message.code);
                break;
            case Message::Kind::Close:
                handledClose = std::move(message.closeConnection);
                running = false;
                break;
        }
    }
    if (notices) {
        notices->Close();
        noticeReader.join();
    }
    queue.KillTimer();
    window.OnDestroy();
    stop = true;
    closer.join();
    // The sender of the close returns once the teardown is done: the connection closes here.
    handledClose.reset();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Traces reach the machine's log as they are printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const tv::WardenTimings timings = Timings();
    auto prepared = tv::PrepareWardenStart(CommandLine(argc, argv), timings, [] {
        tv::platform::posix::SendCloseToTopWindow(tv::kWardenWindowClass);
    });
    if (auto* exitCode = std::get_if<int>(&prepared)) {
        return *exitCode;
    }
    return RunWindow(std::move(std::get<tv::WardenStart>(prepared)), timings);
}
