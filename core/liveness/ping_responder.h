#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/liveness/liveness_protocol.h"
#include "tv/platform/udp_socket.h"

namespace tv {

// TvSignal2's responder state. The owner starts PingResponder(record) on a thread; to end
// it, it sets `stop` to 1 and waits for the thread, which notices within one wait.
struct ResponderRecord {
    platform::UdpSocket socket;
    std::atomic<int32_t> stop{0};
};

// How one responder runs: its port, its receive buffer, its wait, and its stop flag (none
// for TvWarden2's, which ends when its owner interrupts the socket).
struct ResponderForm {
    uint16_t port = 0;
    size_t bufferSize = 0;
    uint32_t waitMs = kResponderWaitMs;
    const std::atomic<int32_t>* stop = nullptr;
};

ResponderForm SignalResponderForm(uint32_t session, const std::atomic<int32_t>& stop,
                                  uint32_t waitMs = kResponderWaitMs);
ResponderForm WardenResponderForm(uint32_t session, uint32_t waitMs = kResponderWaitMs);

// Binds the socket to the loopback address and the form's port exclusively and answers
// probes until told to end. Ends at once when the port is 0 or taken. Returns 1.
int RunPingResponder(platform::UdpSocket& socket, const ResponderForm& form);

// TvSignal2's responder on SignalProbePort of the own session.
int PingResponder(ResponderRecord& record);

// TvWarden2's responder on WardenProbePort of the own session; its owner ends it with
// socket.Interrupt(), waits for the thread, and only then destroys the socket.
int PingResponder(platform::UdpSocket& socket);

}  // namespace tv
