#pragma once

#include <array>
#include <cstdint>

#include "core/liveness/liveness_protocol.h"
#include "tv/platform/udp_socket.h"

namespace tv {

// The client of the liveness probe: sends "ping" to a session's TvSignal2 or TvWarden2 and
// waits for "pong". One object per prober thread; probes run one after the other on its
// socket. Without Windows Sockets started in the process it has no socket, and then every
// probe counts as answered, so a prober that cannot probe starts nothing.
class PeerProbe {
  public:
    explicit PeerProbe(uint32_t waitMs = kProbeWaitMs);

    // 1 when the target answered "pong" (or there is no socket), 0 otherwise: send failure,
    // time-out, a failed receive, a wrong first reply, or a port that computes to 0.
    int ProbePeer(ProbeTarget target, uint32_t session);

  private:
    platform::UdpSocket socket_;
    uint32_t waitMs_;
    std::array<uint8_t, kProbeBufferSize> request_{};
    std::array<uint8_t, kProbeBufferSize> reply_{};
};

}  // namespace tv
