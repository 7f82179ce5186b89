#pragma once

// The loopback liveness protocol: ports, datagrams and the waits of prober and responders.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tv {

constexpr uint32_t kProbeWaitMs = 5500;
constexpr uint32_t kResponderWaitMs = 3000;

constexpr size_t kProbeBufferSize = 128;
constexpr size_t kSignalResponderBufferSize = 128;
constexpr size_t kWardenResponderBufferSize = 512;

constexpr uint16_t kSignalProbePortBase = 53777;
constexpr uint16_t kWardenProbePortBase = 47590;

enum class ProbeTarget { kSignal, kWarden };

// Base + session, wrapping at 65536. A port of 0 is never bound and never answers.
uint16_t SignalProbePort(uint32_t session);
uint16_t WardenProbePort(uint32_t session);
uint16_t ProbePort(ProbeTarget target, uint32_t session);

// The 4 bytes of the request and of the answer, without a terminator.
inline constexpr uint8_t kPingDatagram[4] = {'p', 'i', 'n', 'g'};
inline constexpr uint8_t kPongDatagram[4] = {'p', 'o', 'n', 'g'};

// The first 4 bytes are "ping" / "pong" in any letter case; later bytes do not matter.
bool IsPing(std::span<const uint8_t> datagram);
bool IsPong(std::span<const uint8_t> datagram);

// What a responder sends back for one received datagram: "pong" for a ping, else the
// datagram itself.
std::span<const uint8_t> ResponderAnswer(std::span<const uint8_t> request);

}  // namespace tv
