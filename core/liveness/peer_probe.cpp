/*
 * Sends one four-byte ping on the object's own socket to the loopback port of a session's target,
 * then judges only the first reply within the wait. Each failing step returns 0 at once. The
 * request and reply buffers are members that every probe reuses.
 */
#include "core/liveness/peer_probe.h"

#include <algorithm>

#include "tv/platform/loopback.h"

namespace tv {

PeerProbe::PeerProbe(uint32_t waitMs) : waitMs_(waitMs) {}

int PeerProbe::ProbePeer(ProbeTarget target, uint32_t session) {
    if (!socket_.valid()) {
        // With no socket, probing is impossible, so the peer is counted as alive.
        return 1;
    }
    const uint16_t port = ProbePort(target, session);
    if (port == 0) {
        return 0;
    }
    std::copy(std::begin(kPingDatagram), std::end(kPingDatagram), request_.begin());
    if (!socket_.SendTo({platform::LoopbackAddress(), port}, request_.data(),
                        sizeof(kPingDatagram))) {
        return 0;
    }
    if (socket_.WaitReadable(waitMs_) != platform::WaitResult::kReadable) {
        return 0;
    }
    // Only the first datagram is judged; its sender is not tested.
    const platform::ReceiveResult reply = socket_.Receive(reply_.data(), reply_.size());
    if (reply.status != platform::ReceiveStatus::kReceived) {
        return 0;
    }
    return IsPong(std::span<const uint8_t>(reply_.data(), reply.length)) ? 1 : 0;
}

}  // namespace tv
