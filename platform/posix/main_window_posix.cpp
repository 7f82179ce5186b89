// The hidden main window on the simulated machine: the window endpoint of its class, the
// thread's message loop and the machine's session notices. The window has no number here; its
// timers are those of window 0 on the loop.

#include "tv/platform/main_window.h"

#include <optional>

#include "machine/message_loop.h"
#include "machine/top_window.h"
#include "session_notice_source_posix.h"

namespace tv::platform {

struct MainWindow::State {
    explicit State(const std::string& className) : endpoint(className) {}

    machine::MessageLoop loop;
    machine::TopWindowEndpoint endpoint;
    // The connection of a close being handled: its sender returns once it is closed.
    machine::UniqueFd handledClose;
    std::optional<posix::SessionNoticeSource> notices;
    MainWindow* owner = nullptr;
    MainWindowProcedure* procedure = nullptr;
};

MainWindow::MainWindow(MainWindowClass windowClass)
    : state_(std::make_unique<State>(windowClass.className)) {
    state_->owner = this;
    machine::QuitLoopOnClose(state_->loop, state_->endpoint, state_->handledClose);
}

MainWindow::~MainWindow() = default;

std::optional<int> MainWindow::Run(MainWindowProcedure& procedure) {
    state_->procedure = &procedure;
    if (!procedure.OnCreate(*this)) {
        procedure.OnDestroy(*this);
        return std::nullopt;
    }
    const int exitCode = state_->loop.Run();
    state_->notices.reset();
    procedure.OnDestroy(*this);
    state_->handledClose.reset();
    return exitCode;
}

void MainWindow::ListenForSessionNotices() {
    state_->notices.emplace(state_->loop, [state = state_.get()](SessionNotice notice) {
        state->procedure->OnSessionChange(*state->owner, uint32_t(notice.change));
    });
}

void MainWindow::SetTimer(uintptr_t id, uint32_t ms) {
    state_->loop.SetTimer(
        0, id, ms, [state = state_.get(), id] { state->procedure->OnTimer(*state->owner, id); });
}

void MainWindow::KillTimer(uintptr_t id) {
    state_->loop.KillTimer(0, id);
}

void MainWindow::Destroy() {
    state_->loop.Quit(0);
}

void MainWindow::PostClose() {
    state_->loop.Post([state = state_.get()] { state->loop.Quit(0); });
}

bool CloseMainWindowOfClass(std::string_view className) {
    return machine::SendCloseToTopWindow(className);
}

}  // namespace tv::platform
