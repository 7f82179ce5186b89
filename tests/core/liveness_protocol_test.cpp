/*
 * Checks the liveness protocol functions without any socket: probe ports derived from a session
 * number, the case-insensitive ping and pong tests on a datagram's first four bytes, and the
 * responder's answer of pong to a ping and an echo of everything else.
 */
#include "core/liveness/liveness_protocol.h"

#include <gtest/gtest.h>

#include <string>

namespace tv {
namespace {

// Views the string's bytes, embedded zeros included, as the span the protocol functions take; the
// view lives only as long as the string.
std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(LivenessPorts, BasePlusSessionWrapsAt65536) {
    struct Case {
        uint32_t session;
        uint16_t signal;
        uint16_t warden;
    };
    // Ports are base plus session modulo 65536, with bases 53777 and 47590: session 11759 gives
    // 53777 + 11759 = 65536, which wraps to 0, and 4294967295 is 65535 modulo 65536, so both ports
    // land one below their bases.
    const Case cases[] = {
        {0, 53777, 47590},   {1, 53778, 47591}, {11759, 0, 59349},     {11760, 1, 59350},
        {12000, 241, 59590}, {17946, 6187, 0},  {65536, 53777, 47590}, {4294967295u, 53776, 47589},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SignalProbePort(c.session), c.signal) << c.session;
        EXPECT_EQ(WardenProbePort(c.session), c.warden) << c.session;
        EXPECT_EQ(ProbePort(ProbeTarget::kSignal, c.session), c.signal);
        EXPECT_EQ(ProbePort(ProbeTarget::kWarden, c.session), c.warden);
    }
}

TEST(LivenessDatagrams, FirstFourBytesDecideIgnoringCase) {
    struct Case {
        std::string datagram;
        bool ping;
        bool pong;
    };
    // A datagram shorter than four bytes is neither, even with a trailing zero; bytes after the
    // fourth, such as 0xff, never change the verdict.
    const Case cases[] = {
        {"ping", true, false},
        {"PING", true, false},
        {"pInG", true, false},
        {"pingxx", true, false},
        {"pong", false, true},
        {"PONG", false, true},
        {"pongxx", false, true},
        {"pin", false, false},
        {"pon", false, false},
        {"", false, false},
        {std::string("pin\0", 4), false, false},
        {std::string("ping\0", 5), true, false},
        {"p1ng", false, false},
        {"pong\xff", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPing(Bytes(c.datagram)), c.ping) << c.datagram;
        EXPECT_EQ(IsPong(Bytes(c.datagram)), c.pong) << c.datagram;
    }
}

TEST(LivenessDatagrams, ResponderAnswersPongToPingAndEchoesTheRest) {
    for (const std::string ping : {"ping", "PiNg", "pingpingping"}) {
        const auto answer = ResponderAnswer(Bytes(ping));
        EXPECT_EQ(std::string(answer.begin(), answer.end()), "pong");
    }
    // A pong is echoed unchanged, not answered as a ping.
    for (const std::string& other : {std::string(), std::string("pin"), std::string("pong"),
                                     std::string("hello world"), std::string("\0\1\2", 3)}) {
        const auto answer = ResponderAnswer(Bytes(other));
        EXPECT_EQ(std::string(answer.begin(), answer.end()), other);
    }
}

}  // namespace
}  // namespace tv
