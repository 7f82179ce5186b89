/*
 * Runs a loopback responder loop. A form fixes the port, buffer size, wait and optional stop flag;
 * RunPingResponder binds and loops; and the two PingResponder overloads build the form from the
 * calling process's session. Each pass waits up to the form's wait, answers at most one datagram,
 * then checks the stop flag, so a stop is seen within about one wait.
 */
#include "core/liveness/ping_responder.h"

#include <algorithm>
#include <vector>

#include "tv/platform/session_self.h"

namespace tv {
namespace {

bool StopAsked(const ResponderForm& form) {
    // A form without a flag never stops here; only a failed wait ends its loop.
    return form.stop != nullptr && form.stop->load() == 1;
}

}  // namespace

ResponderForm SignalResponderForm(uint32_t session, const std::atomic<int32_t>& stop,
                                  uint32_t waitMs) {
    return {SignalProbePort(session), kSignalResponderBufferSize, waitMs, &stop};
}

ResponderForm WardenResponderForm(uint32_t session, uint32_t waitMs) {
    return {WardenProbePort(session), kWardenResponderBufferSize, waitMs, nullptr};
}

int RunPingResponder(platform::UdpSocket& socket, const ResponderForm& form) {
    // Binding port 0 would take a random port that no prober asks.
    if (form.port == 0 || !socket.BindLoopbackExclusive(form.port)) {
        return 1;
    }
    if (StopAsked(form)) {
        return 1;
    }
    std::vector<uint8_t> buffer(form.bufferSize);
    for (;;) {
        const platform::WaitResult waited = socket.WaitReadable(form.waitMs);
        if (waited == platform::WaitResult::kFailed) {
            return 1;
        }
        if (waited == platform::WaitResult::kReadable) {
            std::fill(buffer.begin(), buffer.end(), uint8_t(0));
            const platform::ReceiveResult received = socket.Receive(buffer.data(), buffer.size());
            if (received.status == platform::ReceiveStatus::kReceived) {
                const auto answer =
                    ResponderAnswer(std::span<const uint8_t>(buffer.data(), received.length));
                // The send result is not checked; a lost answer only makes that probe time out.
                socket.SendTo(received.sender, answer.data(), answer.size());
            }
        }
        if (StopAsked(form)) {
            return 1;
        }
    }
}

int PingResponder(ResponderRecord& record) {
    return RunPingResponder(record.socket,
                            SignalResponderForm(platform::CurrentSessionId(), record.stop));
}

int PingResponder(platform::UdpSocket& socket) {
    return RunPingResponder(socket, WardenResponderForm(platform::CurrentSessionId()));
}

}  // namespace tv
