#include "warden/warden_window.h"

#include <system_error>

#include "core/liveness/ping_responder.h"
#include "core/session/session_end.h"
#include "tv/platform/workstation.h"

namespace tv {

constexpr int kMaxEmptyRefreshes = 3;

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
        responder_ = std::thread([socket = responderSocket_.get()] { PingResponder(*socket); });
    } catch (const std::system_error&) {
        return CreateOutcome::Idle;
    }
    list_ = std::make_unique<TokenList>(platform::NamedMutex::Create(kRebuildMutexName),
                                        IsRemoteSession() == 1, decision_, timings_);
    const int count = int16_t(InitTokenList(*list_));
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
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    if (list_) {
        list_->Release();
        list_.reset();
    }
    if (responderSocket_) {
        responderSocket_->Interrupt();
        if (responder_.joinable()) {
            responder_.join();
        }
        responderSocket_.reset();
    }
    instanceMutex_.reset();
    sockets_.reset();
}

}  // namespace tv
