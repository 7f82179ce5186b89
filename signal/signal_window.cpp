/*
 * Runs TvSignal2's hidden main window. RunSignal takes the instance mutex through
 * PrepareSignalStart, then wires up the main window, a SignalWindow and a SignalProcedure that
 * forwards create, session-change and destroy messages to it. OnCreate starts Windows Sockets, a
 * responder thread and the key-notice channel, whose reader closes the window through postClose.
 * OnDestroy undoes all of that in order.
 */
#include "signal/signal_window.h"

#include <system_error>

#include "core/session/session_end.h"
#include "signal_resources.h"
#include "tv/platform/main_window.h"
#include "tv/platform/session_self.h"
#include "tv/platform/sessions.h"

namespace tv {
namespace {

// The main window's messages turned into SignalWindow's calls.
class SignalProcedure final : public platform::MainWindowProcedure {
  public:
    explicit SignalProcedure(SignalWindow& window) : window_(window) {}

    bool OnCreate(platform::MainWindow& mainWindow) override {
        if (!window_.OnCreate()) {
            return false;
        }
        // Notices are asked for only after OnCreate has succeeded.
        mainWindow.ListenForSessionNotices();
        return true;
    }

    void OnSessionChange(platform::MainWindow& mainWindow, uint32_t change) override {
        if (EndsOnSessionChange(change)) {
            mainWindow.Destroy();
        }
    }

    void OnDestroy(platform::MainWindow&) override { window_.OnDestroy(); }

  private:
    SignalWindow& window_;
};

platform::MainWindowClass SignalWindowClass() {
    return {
        .className = kSignalWindowClass,
        .title = kSignalWindowTitle,
        .icon = IDI_SIGNAL,
        .smallIcon = IDI_SIGNAL_SMALL,
        .menu = IDC_SIGNAL_MENU,
        .aboutDialog = IDD_SIGNAL_ABOUT,
        .aboutCommand = IDM_SIGNAL_ABOUT,
        .exitCommand = IDM_SIGNAL_EXIT,
    };
}

}  // namespace

std::optional<platform::NamedMutex> PrepareSignalStart() {
    const auto protocol = platform::SessionClientProtocolType(platform::CurrentSessionId());
    // Any other client protocol gets nothing, and RunSignal then ends with 0.
    if (protocol != platform::kClientProtocolRemoteDesktop) {
        return std::nullopt;
    }
    auto mutex = platform::NamedMutex::Create(kSignalInstanceMutexName);
    // An existing mutex means another instance holds it, so this start ends too.
    if (!mutex || mutex->AlreadyExisted()) {
        return std::nullopt;
    }
    return mutex;
}

SignalWindow::SignalWindow(platform::NamedMutex instanceMutex, const SignalTimings& timings,
                           std::function<void()> postClose)
    : timings_(timings),
      postClose_(std::move(postClose)),
      instanceMutex_(std::move(instanceMutex)) {}

// OnDestroy resets what it frees and joins only a joinable thread, so a second run here finds
// nothing left to release.
SignalWindow::~SignalWindow() {
    OnDestroy();
}

bool SignalWindow::OnCreate() {
    sockets_ = std::make_unique<platform::SocketsStartup>(1, 0);
    responder_ = std::make_unique<ResponderRecord>();
    bool started = responder_->socket.valid();
    if (started) {
        try {
            // The lambda copies the record pointer and the wait. OnDestroy joins the thread before
            // resetting responder_, so the record outlives the thread.
            responderThread_ =
                std::thread([record = responder_.get(), wait = timings_.responderWaitMs] {
                    RunPingResponder(
                        record->socket,
                        SignalResponderForm(platform::CurrentSessionId(), record->stop, wait));
                });
        } catch (const std::system_error&) {
            // std::thread reports a failed start with system_error, which counts as a failed
            // create.
            started = false;
        }
    }
    if (!started) {
        // Releasing everything here, the mutex included, leaves OnDestroy nothing to free twice.
        instanceMutex_.reset();
        responder_.reset();
        sockets_.reset();
        return false;
    }
    openchannelEvent(channel_, timings_.channel, {timings_.readCycleMs, postClose_});
    return true;
}

void SignalWindow::OnDestroy() {
    channel_.reset();
    instanceMutex_.reset();
    if (responderThread_.joinable()) {
        // The flag is set before the join so that the responder can see it and return, which lets
        // the join end.
        responder_->stop.store(1);
        responderThread_.join();
    }
    responder_.reset();
    sockets_.reset();
}

int RunSignal(const SignalTimings& timings) {
    auto instanceMutex = PrepareSignalStart();
    if (!instanceMutex) {
        return 0;
    }
    platform::MainWindow mainWindow(SignalWindowClass());
    // The key-notice reader posts the close.
    SignalWindow window(std::move(*instanceMutex), timings,
                        [&mainWindow] { mainWindow.PostClose(); });
    SignalProcedure procedure(window);
    // A Run without a value gives exit code 0.
    return mainWindow.Run(procedure).value_or(0);
}

}  // namespace tv
