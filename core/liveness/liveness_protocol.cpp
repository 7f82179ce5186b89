#include "core/liveness/liveness_protocol.h"

namespace tv {
namespace {

bool StartsWithIgnoringCase(std::span<const uint8_t> datagram, const uint8_t (&word)[4]) {
    if (datagram.size() < 4) {
        return false;
    }
    for (size_t i = 0; i < 4; ++i) {
        uint8_t c = datagram[i];
        if (c >= 'A' && c <= 'Z') {
            c = uint8_t(c - 'A' + 'a');
        }
        if (c != word[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

uint16_t SignalProbePort(uint32_t session) {
    return uint16_t(kSignalProbePortBase + session);
}

uint16_t WardenProbePort(uint32_t session) {
    return uint16_t(kWardenProbePortBase + session);
}

uint16_t ProbePort(ProbeTarget target, uint32_t session) {
    return target == ProbeTarget::kSignal ? SignalProbePort(session) : WardenProbePort(session);
}

bool IsPing(std::span<const uint8_t> datagram) {
    return StartsWithIgnoringCase(datagram, kPingDatagram);
}

bool IsPong(std::span<const uint8_t> datagram) {
    return StartsWithIgnoringCase(datagram, kPongDatagram);
}

std::span<const uint8_t> ResponderAnswer(std::span<const uint8_t> request) {
    return IsPing(request) ? std::span<const uint8_t>(kPongDatagram) : request;
}

}  // namespace tv
