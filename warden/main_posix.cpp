// TvWarden2 on the simulated machine. The main window's messages come through the shared
// message loop: session notices, the close that "/stop" sends (the window endpoint of class
// TVWARDEN2) and the poll timer. Test-only: TV_WARDEN_TIMINGS shortens the waits
// ("first=ms,next=ms,pause=ms,probe=ms,attempts=n,openpause=ms,exchange=ms").

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "machine/message_loop.h"
#include "machine/top_window.h"
#include "session_notice_source_posix.h"
#include "warden/warden_start.h"
#include "warden/warden_window.h"

namespace {

using tv::machine::MessageLoop;

// The main window's one timer on the loop (the window itself has no number here).
constexpr uintptr_t kPollTimerId = 7;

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
    MessageLoop loop;
    tv::machine::TopWindowEndpoint endpoint(tv::kWardenWindowClass);
    tv::machine::UniqueFd handledClose;
    tv::machine::QuitLoopOnClose(loop, endpoint, handledClose);
    tv::WardenWindow window(std::move(start), timings);
    std::optional<tv::platform::posix::SessionNoticeSource> notices;
    std::function<void()> onPollTimer = [&] {
        loop.KillTimer(0, kPollTimerId);
        if (auto next = window.OnPollTimer()) {
            loop.SetTimer(0, kPollTimerId, *next, onPollTimer);
        }
    };
    switch (window.OnCreate()) {
        case tv::CreateOutcome::Failed:
            window.OnDestroy();
            return tv::kExitNotWatching;
        case tv::CreateOutcome::Idle:
            break;
        case tv::CreateOutcome::Watching:
            if (auto first = window.FirstPollMs()) {
                loop.SetTimer(0, kPollTimerId, *first, onPollTimer);
            }
            notices.emplace(loop, [&](tv::platform::SessionNotice notice) {
                if (tv::WardenWindow::EndsOnSessionChange(uint32_t(notice.change))) {
                    loop.Quit(0);
                }
            });
            break;
    }
    const int exitCode = loop.Run();
    notices.reset();
    loop.KillTimer(0, kPollTimerId);
    window.OnDestroy();
    // The sender of the close returns once the teardown is done: the connection closes here.
    handledClose.reset();
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    // Traces reach the machine's log as they are printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const tv::WardenTimings timings = Timings();
    auto prepared = tv::PrepareWardenStart(CommandLine(argc, argv), timings, [] {
        tv::machine::SendCloseToTopWindow(tv::kWardenWindowClass);
    });
    if (auto* exitCode = std::get_if<int>(&prepared)) {
        return *exitCode;
    }
    return RunWindow(std::move(std::get<tv::WardenStart>(prepared)), timings);
}
