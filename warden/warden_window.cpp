/*
 * Drives the warden's hidden main window. RunWarden runs the start-up and either returns its exit
 * code or builds the window, the WardenWindow state and the procedure that forwards window
 * messages to it. OnCreate starts the ping responder thread, builds the token list and reports how
 * watching begins. In remote-desktop sessions a one-shot poll timer is re-armed after each
 * refresh. OnDestroy tears everything down in order, whether it is reached from WM_DESTROY or from
 * the destructor.
 */
#include "warden/warden_window.h"

#include <system_error>

#include "core/liveness/ping_responder.h"
#include "core/session/session_end.h"
#include "tv/platform/main_window.h"
#include "tv/platform/workstation.h"
#include "warden_resources.h"

namespace tv {

constexpr int kMaxEmptyRefreshes = 3;

namespace {

// The main window's messages turned into WardenWindow's calls.
class WardenProcedure final : public platform::MainWindowProcedure {
  public:
    explicit WardenProcedure(WardenWindow& window) : window_(window) {}

    bool OnCreate(platform::MainWindow& mainWindow) override {
        // Failed makes creation fail and Idle keeps the window without a timer or notices; only
        // Watching goes on.
        switch (window_.OnCreate()) {
            case CreateOutcome::Failed:
                return false;
            case CreateOutcome::Idle:
                return true;
            case CreateOutcome::Watching:
                break;
        }
        if (auto first = window_.FirstPollMs()) {
            mainWindow.SetTimer(kPollTimerId, *first);
        }
        mainWindow.ListenForSessionNotices();
        return true;
    }

    bool OnTimer(platform::MainWindow& mainWindow, uintptr_t id) override {
        if (id != kPollTimerId) {
            return false;
        }
        // The timer is killed on every tick and armed again only when OnPollTimer returns a wait,
        // so missing the re-arm stops polling.
        mainWindow.KillTimer(kPollTimerId);
        if (auto next = window_.OnPollTimer()) {
            mainWindow.SetTimer(kPollTimerId, *next);
        }
        return true;
    }

    void OnSessionChange(platform::MainWindow& mainWindow, uint32_t change) override {
        if (WardenWindow::EndsOnSessionChange(change)) {
            mainWindow.Destroy();
        }
    }

    void OnDestroy(platform::MainWindow& mainWindow) override {
        // The poll timer is only armed in remote-desktop sessions, because FirstPollMs and
        // OnPollTimer give waits only there.
        if (IsRemoteSession() == 1) {
            mainWindow.KillTimer(kPollTimerId);
        }
        window_.OnDestroy();
    }

  private:
    WardenWindow& window_;
};

platform::MainWindowClass WardenWindowClass() {
    return {
        .className = kWardenWindowClass,
        .title = kWardenWindowTitle,
        .classNameString = IDS_WARDEN_CLASS,
        .titleString = IDS_WARDEN_TITLE,
        .icon = IDI_WARDEN,
        .smallIcon = IDI_WARDEN_SMALL,
        .menu = IDC_WARDEN_MENU,
        .aboutDialog = IDD_WARDEN_ABOUT,
        .aboutCommand = IDM_WARDEN_ABOUT,
        .exitCommand = IDM_WARDEN_EXIT,
        .accelerators = IDC_WARDEN_ACCELERATORS,
        .x = 1,
        .width = 1,
    };
}

}  // namespace

// The decision starts with Lock until OnCreate reads the configured disconnect action.
WardenWindow::WardenWindow(WardenStart start, const WardenTimings& timings)
    : timings_(timings),
      decision_{std::move(start.logonKey), DisconnectAction::Lock},
      instanceMutex_(std::move(start.instanceMutex)),
      sockets_(std::move(start.sockets)) {}

WardenWindow::~WardenWindow() {
    OnDestroy();
}

CreateOutcome WardenWindow::OnCreate() {
    decision_.action = ReadDisconnectAction();
    // In a remote-desktop session the start-up already supplied the sockets, so they are started
    // here only for the console case.
    if (IsRemoteSession() == 0) {
        sockets_ = std::make_unique<platform::SocketsStartup>(2, 0);
    }
    responderSocket_ = std::make_unique<platform::UdpSocket>();
    if (!responderSocket_->valid()) {
        // Without its responder the program cannot run: the session is locked rather than
        // left unwatched.
        sockets_.reset();
        platform::LockWorkStation();
        return CreateOutcome::Failed;
    }
    try {
        // The thread keeps a raw pointer, so OnDestroy must stop and join it before the socket is
        // freed.
        responder_ = std::thread([socket = responderSocket_.get()] { PingResponder(*socket); });
    } catch (const std::system_error&) {
        return CreateOutcome::Idle;
    }
    list_ = std::make_unique<TokenList>(platform::NamedMutex::Create(kRebuildMutexName),
                                        IsRemoteSession() == 1, decision_, timings_);
    const int count = int16_t(InitTokenList(*list_));
    // In a console session the decision runs only once, here; a result of 1 fails the creation and
    // so ends the program.
    if (IsRemoteSession() == 0 && OnTokenDisconnect(decision_, *list_, count) == 1) {
        return CreateOutcome::Failed;
    }
    return CreateOutcome::Watching;
}

std::optional<uint32_t> WardenWindow::FirstPollMs() const {
    if (IsRemoteSession() == 1) {
        return timings_.firstPollMs;
    }
    return std::nullopt;
}

std::optional<uint32_t> WardenWindow::OnPollTimer() {
    if (list_) {
        int count = list_->Refresh();
        // Empty lists get up to three refreshes in all. For example, counts 0,0,0 mean three calls
        // and a decision on 0, while 0,2 means two calls and a decision on 2.
        for (int refreshes = 1; count == 0 && refreshes < kMaxEmptyRefreshes; ++refreshes) {
            count = list_->Refresh();
        }
        if (OnTokenDisconnect(decision_, *list_, count) == 1) {
            return std::nullopt;
        }
    }
    if (IsRemoteSession() == 1) {
        return timings_.nextPollMs;
    }
    return std::nullopt;
}

bool WardenWindow::EndsOnSessionChange(uint32_t code) {
    return tv::EndsOnSessionChange(code);
}

void WardenWindow::OnDestroy() {
    // Both WM_DESTROY and the destructor call this, and the flag makes the second call a no-op.
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    if (list_) {
        list_->Release();
        list_.reset();
    }
    if (responderSocket_) {
        // Interrupt comes before join so the responder can return; the socket is freed only after
        // the thread has ended.
        responderSocket_->Interrupt();
        if (responder_.joinable()) {
            responder_.join();
        }
        responderSocket_.reset();
    }
    instanceMutex_.reset();
    // Sockets go last, after the list and the responder socket are gone.
    sockets_.reset();
}

int RunWarden(std::string_view commandLine, const WardenTimings& timings) {
    auto prepared = PrepareWardenStart(
        commandLine, timings, [] { platform::CloseMainWindowOfClass(kWardenWindowClass); });
    if (auto* exitCode = std::get_if<int>(&prepared)) {
        return *exitCode;
    }
    platform::MainWindow mainWindow(WardenWindowClass());
    WardenWindow window(std::move(std::get<WardenStart>(prepared)), timings);
    WardenProcedure procedure(window);
    // A run that yields no exit code ends with kExitNotWatching.
    return mainWindow.Run(procedure).value_or(kExitNotWatching);
}

}  // namespace tv
