/*
 * Runs the liveness probe and the ping responders over real loopback UDP sockets. Exchange and
 * AnswersSoon act as a bare client. RunningResponder runs a real responder on a thread and ends it
 * through its stop flag and socket interrupt. FakeResponder holds a probe port and answers with
 * fixed bytes, late or never, while counting what it receives. Fixture tests start sockets through
 * LivenessTest first; one test builds a probe before startup to see how it behaves without a
 * socket. Every test uses ports computed from kSession, so probes and responders meet on the same
 * port.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "core/liveness/peer_probe.h"
#include "core/liveness/ping_responder.h"
#include "tests/support/bounded_thread.h"
#include "tv/platform/clock.h"
#include "tv/platform/loopback.h"
#include "tv/platform/session_self.h"

namespace tv {
namespace {

using platform::ReceiveStatus;
using platform::UdpSocket;
using platform::WaitResult;

// Wait used where no reply, or only a too-late reply, is expected, so silent cases cost little.
constexpr uint32_t kShortWaitMs = 200;
// For replies that do come: they return at once, and a loaded machine still gets them in time.
constexpr uint32_t kReplyWaitMs = 2000;

// Sessions of this file; far from real ones so parallel test programs under Wine, which share
// 127.0.0.1, keep clear of each other.
constexpr uint32_t kSession = 901;

// Sends one datagram to a loopback port and returns the first reply, if one comes.
std::optional<std::string> Exchange(uint16_t port, const std::string& datagram,
                                    uint32_t waitMs = kReplyWaitMs) {
    // A fresh socket per call, so no stale reply to an earlier exchange can be read here.
    UdpSocket socket;
    if (!socket.SendTo({platform::LoopbackAddress(), port},
                       reinterpret_cast<const uint8_t*>(datagram.data()), datagram.size()) ||
        socket.WaitReadable(waitMs) != WaitResult::kReadable) {
        return std::nullopt;
    }
    // 2048 bytes exceeds every datagram these tests send (600 at most), so a reply is never cut.
    std::vector<uint8_t> reply(2048);
    const auto received = socket.Receive(reply.data(), reply.size());
    if (received.status != ReceiveStatus::kReceived) {
        return std::nullopt;
    }
    // Only the received length counts; an empty reply yields an empty string, not nullopt.
    return std::string(reply.begin(), reply.begin() + received.length);
}

// Pings until a responder that is starting has bound its port.
bool AnswersSoon(uint16_t port) {
    // At most 100 tries of about 50 ms each, giving a starting responder some seconds to bind.
    for (int i = 0; i < 100; ++i) {
        if (Exchange(port, "ping", 50) == "pong") {
            return true;
        }
    }
    return false;
}

// A responder of either form on its own thread, ended and joined by the destructor.
class RunningResponder {
  public:
    // Members are built in declaration order (socket_, stop_, form_, thread_), so form_ exists
    // before the thread uses it; the signal form also gets the stop flag, and both use a 50 ms
    // wait so that a stop is seen soon.
    explicit RunningResponder(ProbeTarget target, uint32_t session = kSession)
        : form_(target == ProbeTarget::kSignal ? SignalResponderForm(session, stop_, 50)
                                               : WardenResponderForm(session, 50)),
          thread_([this] { RunPingResponder(socket_, form_); }) {}

    // The flag ends the signal form at its next wait and the interrupt wakes either form; the join
    // runs before the members are destroyed, so the thread never touches a dead socket.
    ~RunningResponder() {
        stop_ = 1;
        socket_.Interrupt();
        thread_.Join("the responder to end on its stop flag and interrupt");
    }

    bool Answering() const { return AnswersSoon(form_.port); }

    uint16_t port() const { return form_.port; }

  private:
    UdpSocket socket_;
    std::atomic<int32_t> stop_{0};
    ResponderForm form_;
    test::BoundedThread thread_;
};

// Stands on a port and answers every datagram with fixed bytes, or stays silent.
class FakeResponder {
  public:
    FakeResponder(uint16_t port, std::optional<std::string> reply, uint32_t delayMs = 0)
        : reply_(std::move(reply)), delayMs_(delayMs) {
        // Recorded so that a test can assert the port was really taken before it probes.
        bound_ = socket_.BindLoopbackExclusive(port);
        // The thread starts after bound_ is set, so Serve sees the result of the bind.
        thread_.emplace([this] { Serve(); });
    }

    // Without the interrupt, the join would wait up to Serve's ten-second wait.
    ~FakeResponder() {
        socket_.Interrupt();
        thread_->Join("the fake responder to end on its interrupt");
    }

    bool bound() const { return bound_; }
    int received() const { return received_; }

  private:
    void Serve() {
        uint8_t buffer[2048];
        // An unbound fake serves nothing; otherwise it stops on the first wait that is not
        // kReadable, whether a timeout or an interrupt.
        while (bound_ && socket_.WaitReadable(10000) == WaitResult::kReadable) {
            const auto request = socket_.Receive(buffer, sizeof(buffer));
            // Failed receives are skipped and not counted.
            if (request.status != ReceiveStatus::kReceived) {
                continue;
            }
            ++received_;
            if (reply_) {
                // The delay lets a test make the reply arrive after the probe has stopped waiting.
                platform::SleepMs(delayMs_);
                socket_.SendTo(request.sender, reinterpret_cast<const uint8_t*>(reply_->data()),
                               reply_->size());
            }
        }
    }

    UdpSocket socket_;
    std::optional<std::string> reply_;
    uint32_t delayMs_;
    bool bound_ = false;
    // Atomic because Serve counts on its own thread while the test reads.
    std::atomic<int> received_{0};
    // Optional so the thread can be made in the constructor body, after the bind, rather than in
    // the initialiser list.
    std::optional<test::BoundedThread> thread_;
};

class LivenessTest : public testing::Test {
  protected:
    // Starts Windows Sockets 2.0 before any socket of the test body is made, and keeps them for
    // the whole test.
    platform::SocketsStartup sockets_{2, 0};
};

TEST_F(LivenessTest, ProbeJudgesTheFirstReply) {
    struct Case {
        std::optional<std::string> reply;
        int answered;
    };
    // Only a reply whose first four bytes read pong, in any case, counts; silence, pon, ping and
    // an empty reply all count 0.
    const Case cases[] = {
        {"pong", 1},
        {"PONG", 1},
        {"pongxx", 1},
        {"PoNg", 1},
        {"pon", 0},
        {"ping", 0},
        {"", 0},
        {std::nullopt, 0},
        // The reply buffer holds 128 bytes; a longer reply is dropped, not read in part.
        {"pong" + std::string(124, 'x'), 1},
        {"pong" + std::string(125, 'x'), 0},
    };
    for (const Case& c : cases) {
        FakeResponder responder(WardenProbePort(kSession), c.reply);
        ASSERT_TRUE(responder.bound());
        // A reply comes at once; the full wait only keeps a loaded machine from losing it.
        PeerProbe probe(c.reply ? kProbeWaitMs : kShortWaitMs);
        EXPECT_EQ(probe.ProbePeer(ProbeTarget::kWarden, kSession), c.answered)
            << c.reply.value_or("(silence)");
        // Exactly one ping per ProbePeer call, answered or not.
        EXPECT_EQ(responder.received(), 1);
    }
}

TEST_F(LivenessTest, ProbeWithNothingOnThePortIsNotAnswered) {
    PeerProbe probe(kShortWaitMs);
    EXPECT_EQ(probe.ProbePeer(ProbeTarget::kSignal, kSession), 0);
}

// The second probe reuses the buffer that just held pong, so a three-byte pon must not pass on
// leftover bytes.
TEST_F(LivenessTest, ShortReplyIsNotAPongWhateverTheBufferHeldBefore) {
    PeerProbe probe(kReplyWaitMs);
    {
        FakeResponder responder(SignalProbePort(kSession), "pong");
        ASSERT_EQ(probe.ProbePeer(ProbeTarget::kSignal, kSession), 1);
    }
    FakeResponder responder(SignalProbePort(kSession), "pon");
    EXPECT_EQ(probe.ProbePeer(ProbeTarget::kSignal, kSession), 0);
}

TEST_F(LivenessTest, LateAnswerIsCountedByTheNextProbe) {
    // The fake answers 600 ms after each ping, well past the probe's 200 ms wait.
    FakeResponder responder(SignalProbePort(kSession), "pong", 3 * kShortWaitMs);
    PeerProbe probe(kShortWaitMs);
    EXPECT_EQ(probe.ProbePeer(ProbeTarget::kSignal, kSession), 0);
    // Long past the late answer, also on a loaded machine.
    platform::SleepMs(15 * kShortWaitMs);
    // The second ping's own reply is again 600 ms late, so this 1 comes from the queued pong to
    // the first ping.
    EXPECT_EQ(probe.ProbePeer(ProbeTarget::kSignal, kSession), 1);
}

TEST_F(LivenessTest, PortZeroIsNeitherProbedNorBound) {
    constexpr uint32_t kSignalZero = 11759;  // 53777 + 11759 = 65536
    constexpr uint32_t kWardenZero = 17946;  // 47590 + 17946 = 65536
    PeerProbe probe(kShortWaitMs);
    EXPECT_EQ(probe.ProbePeer(ProbeTarget::kSignal, kSignalZero), 0);
    EXPECT_EQ(probe.ProbePeer(ProbeTarget::kWarden, kWardenZero), 0);

    // Each returns at once instead of answering on a port of the system's choice.
    std::atomic<int32_t> stop{0};
    UdpSocket signal;
    EXPECT_EQ(RunPingResponder(signal, SignalResponderForm(kSignalZero, stop)), 1);
    UdpSocket warden;
    EXPECT_EQ(RunPingResponder(warden, WardenResponderForm(kWardenZero)), 1);
}

// A probe built before startup has no socket: it reports 1 for any target and session and sends
// nothing, so the fake counts only the witness's ping.
TEST(LivenessWithoutSockets, ProbeWithoutSocketCountsAsAnsweredWithoutTraffic) {
    PeerProbe probe(kShortWaitMs);  // made before Windows Sockets are started: no socket
    platform::SocketsStartup sockets(2, 0);
    FakeResponder responder(SignalProbePort(kSession), std::nullopt);
    ASSERT_TRUE(responder.bound());
    EXPECT_EQ(probe.ProbePeer(ProbeTarget::kSignal, kSession), 1);
    EXPECT_EQ(probe.ProbePeer(ProbeTarget::kWarden, 11759), 1);
    // Built after startup, so it has a socket and gets no answer from the silent fake.
    PeerProbe witness(kShortWaitMs);
    EXPECT_EQ(witness.ProbePeer(ProbeTarget::kSignal, kSession), 0);
    EXPECT_EQ(responder.received(), 1);  // the witness's ping only
}

TEST_F(LivenessTest, ProbeAndBothRespondersAnswerEachOther) {
    for (ProbeTarget target : {ProbeTarget::kSignal, ProbeTarget::kWarden}) {
        RunningResponder responder(target);
        ASSERT_TRUE(responder.Answering());
        // Asked twice in a row to show that one probe serves repeated calls.
        PeerProbe probe;
        EXPECT_EQ(probe.ProbePeer(target, kSession), 1);
        EXPECT_EQ(probe.ProbePeer(target, kSession), 1);
    }
}

TEST_F(LivenessTest, RespondersAnswerPingsAndEchoEverythingElse) {
    struct Case {
        std::string request;
        std::string reply;
    };
    // Real responders follow ResponderAnswer: a ping of any case, with or without trailing bytes,
    // gets pong, and anything else, empty or with zeros inside, comes back unchanged.
    const Case cases[] = {
        {"ping", "pong"},   {"PING", "pong"},
        {"PiNgxx", "pong"}, {"pin", "pin"},
        {"pong", "pong"},   {"hello", "hello"},
        {"", ""},           {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (ProbeTarget target : {ProbeTarget::kSignal, ProbeTarget::kWarden}) {
        RunningResponder responder(target);
        ASSERT_TRUE(responder.Answering());
        for (const Case& c : cases) {
            EXPECT_EQ(Exchange(responder.port(), c.request), c.reply) << c.request;
        }
    }
}

TEST_F(LivenessTest, DatagramsLongerThanTheResponderBufferAreDropped) {
    struct Case {
        size_t size;
        bool signalEchoes;
        bool wardenEchoes;
    };
    // The signal responder echoes up to 128 bytes and the warden up to 512; anything longer gets
    // no reply at all rather than a cut echo.
    const Case cases[] = {
        {128, true, true},  {129, false, true},  {200, false, true},
        {512, false, true}, {513, false, false}, {600, false, false},
    };
    for (ProbeTarget target : {ProbeTarget::kSignal, ProbeTarget::kWarden}) {
        RunningResponder responder(target);
        ASSERT_TRUE(responder.Answering());
        for (const Case& c : cases) {
            const std::string datagram(c.size, 'x');
            const bool echoes = target == ProbeTarget::kSignal ? c.signalEchoes : c.wardenEchoes;
            EXPECT_EQ(Exchange(responder.port(), datagram),
                      echoes ? std::optional<std::string>(datagram) : std::nullopt)
                << c.size;
            // A dropped datagram leaves the responder answering.
            EXPECT_EQ(Exchange(responder.port(), "ping"), "pong");
        }
    }
}

// A responder whose port is already held returns 1 at once, and the first goes on answering.
TEST_F(LivenessTest, SecondResponderOnTheSamePortEndsAtOnce) {
    for (ProbeTarget target : {ProbeTarget::kSignal, ProbeTarget::kWarden}) {
        RunningResponder first(target);
        ASSERT_TRUE(first.Answering());
        UdpSocket second;
        std::atomic<int32_t> stop{0};
        const ResponderForm form = target == ProbeTarget::kSignal
                                       ? SignalResponderForm(kSession, stop)
                                       : WardenResponderForm(kSession);
        EXPECT_EQ(RunPingResponder(second, form), 1);
        EXPECT_EQ(Exchange(first.port(), "ping"), "pong");
    }
}

TEST_F(LivenessTest, SignalResponderEndsOnItsStopFlag) {
    // ResponderRecord supplies the socket and stop flag a signal responder uses.
    ResponderRecord record;
    ASSERT_TRUE(record.socket.valid());
    test::BoundedThread responder(
        [&] { RunPingResponder(record.socket, SignalResponderForm(kSession, record.stop, 50)); });
    EXPECT_TRUE(AnswersSoon(SignalProbePort(kSession)));
    record.stop = 1;
    // Within one 50 ms wait, with no traffic.
    responder.Join("the signal responder to end on its stop flag");
}

// A flag already set is seen before the first wait, so the call returns 1 without blocking.
TEST_F(LivenessTest, SignalResponderWithStopFlagSetBeforeItsFirstWaitEnds) {
    ResponderRecord record;
    record.stop = 1;
    EXPECT_EQ(RunPingResponder(record.socket, SignalResponderForm(kSession, record.stop)), 1);
}

// The warden form takes no stop flag, so interrupting its socket is what ends it.
TEST_F(LivenessTest, WardenResponderEndsWhenItsSocketIsInterrupted) {
    UdpSocket socket;
    test::BoundedThread responder([&] { RunPingResponder(socket, WardenResponderForm(kSession)); });
    EXPECT_TRUE(AnswersSoon(WardenProbePort(kSession)));
    socket.Interrupt();
    // Well before its 3000 ms wait ends.
    responder.Join("the warden responder to end on its socket's interrupt");
}

// Given a ResponderRecord, PingResponder serves the signal port, and given a bare socket, the
// warden port, both for the current session.
TEST_F(LivenessTest, ProgramsRespondOnThePortsOfTheirOwnSession) {
    const uint32_t session = platform::CurrentSessionId();
    ResponderRecord record;
    test::BoundedThread signal([&] { PingResponder(record); });
    UdpSocket wardenSocket;
    test::BoundedThread warden([&] { PingResponder(wardenSocket); });
    EXPECT_TRUE(AnswersSoon(SignalProbePort(session)));
    EXPECT_TRUE(AnswersSoon(WardenProbePort(session)));
    record.stop = 1;
    record.socket.Interrupt();  // ends the 3000 ms wait early
    wardenSocket.Interrupt();
    signal.Join("TvSignal2's responder to end on its stop flag");
    warden.Join("TvWarden2's responder to end on its interrupt");
}

}  // namespace
}  // namespace tv
