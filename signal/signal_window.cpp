#include "signal/signal_window.h"

#include <system_error>

#include "tv/platform/session_self.h"
#include "tv/platform/sessions.h"

namespace tv {

std::optional<platform::NamedMutex> PrepareSignalStart() {
    const auto protocol = platform::SessionClientProtocolType(platform::CurrentSessionId());
    if (protocol != platform::kClientProtocolRemoteDesktop) {
        return std::nullopt;
    }
    auto mutex = platform::NamedMutex::Create(kSignalInstanceMutexName);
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

SignalWindow::~SignalWindow() {
    OnDestroy();
}

bool SignalWindow::OnCreate() {
    sockets_ = std::make_unique<platform::SocketsStartup>(1, 0);
    responder_ = std::make_unique<ResponderRecord>();
    bool started = responder_->socket.valid();
    if (started) {
        try {
            responderThread_ =
                std::thread([record = responder_.get(), wait = timings_.responderWaitMs] {
                    RunPingResponder(
                        record->socket,
                        SignalResponderForm(platform::CurrentSessionId(), record->stop, wait));
                });
        } catch (const std::system_error&) {
            started = false;
        }
    }
    if (!started) {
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
        responder_->stop.store(1);
        responderThread_.join();
    }
    responder_.reset();
    sockets_.reset();
}

}  // namespace tv
