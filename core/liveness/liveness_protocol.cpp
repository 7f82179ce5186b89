/*
 * Derives the loopback probe ports from a session number and classifies datagrams as ping or pong
 * by their first four bytes, ignoring letter case. The responder's choice of answer builds on that
 * test.
 */
#include "core/liveness/liveness_protocol.h"

#include "base/ascii_text.h"

namespace tv {
namespace {

// The first four bytes are the word, letters in either case.
bool OpensWith(std::span<const uint8_t> datagram, const uint8_t (&word)[4]) {
    const std::string_view text(reinterpret_cast<const char*>(datagram.data()), datagram.size());
    return StartsWithIgnoringCase(text, std::string_view(reinterpret_cast<const char*>(word), 4));
}

}  // namespace

uint16_t SignalProbePort(uint32_t session) {
    // The sum is cut to 16 bits: session 12000 gives 53777 + 12000 = 65777, which wraps to 241.
    return uint16_t(kSignalProbePortBase + session);
}

uint16_t WardenProbePort(uint32_t session) {
    return uint16_t(kWardenProbePortBase + session);
}

uint16_t ProbePort(ProbeTarget target, uint32_t session) {
    return target == ProbeTarget::kSignal ? SignalProbePort(session) : WardenProbePort(session);
}

bool IsPing(std::span<const uint8_t> datagram) {
    return OpensWith(datagram, kPingDatagram);
}

bool IsPong(std::span<const uint8_t> datagram) {
    return OpensWith(datagram, kPongDatagram);
}

std::span<const uint8_t> ResponderAnswer(std::span<const uint8_t> request) {
    // Anything other than a ping is echoed back unchanged, so a stray pong or other text returns
    // to its sender.
    return IsPing(request) ? std::span<const uint8_t>(kPongDatagram) : request;
}

}  // namespace tv
