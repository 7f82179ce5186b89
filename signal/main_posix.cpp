// TvSignal2 on the simulated machine. The main window's messages come through the shared
// message loop: session notices, the close another program sends to the window of class
// TvSignal2Class, and the WM_CLOSE the key-notice reader posts. Test-only: TV_SIGNAL_TIMINGS
// shortens the waits ("attempts=n,openpause=ms,cycle=ms,responder=ms").

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/session/session_end.h"
#include "machine/message_loop.h"
#include "machine/top_window.h"
#include "session_notice_source_posix.h"
#include "signal/signal_window.h"

namespace {

using tv::machine::MessageLoop;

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
    MessageLoop loop;
    tv::machine::TopWindowEndpoint endpoint(tv::kSignalWindowClass);
    tv::machine::UniqueFd handledClose;
    tv::machine::QuitLoopOnClose(loop, endpoint, handledClose);
    tv::SignalWindow window(std::move(*instanceMutex), Timings(),
                            [&loop] { loop.Post([&loop] { loop.Quit(0); }); });
    if (!window.OnCreate()) {
        window.OnDestroy();
        return 0;
    }
    std::optional<tv::platform::posix::SessionNoticeSource> notices;
    notices.emplace(loop, [&](tv::platform::SessionNotice notice) {
        if (tv::EndsOnSessionChange(uint32_t(notice.change))) {
            loop.Quit(0);
        }
    });
    const int exitCode = loop.Run();
    notices.reset();
    window.OnDestroy();
    // The sender of a close returns once the teardown is done: the connection closes here.
    handledClose.reset();
    return exitCode;
}
