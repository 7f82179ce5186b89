/*
 * Checks the loopback UDP socket wrapper: binding a port exclusively, sending and receiving
 * datagrams together with the sender's address, oversize and empty datagrams, waits that time out,
 * and an interrupt that ends waits. Each fixture test holds a SocketsStartup for its whole run, so
 * every socket in it is made after startup. The one plain TEST shows what a socket reports when no
 * startup is alive. The tests reuse the two fixed ports, and the sockets are locals destroyed at
 * each test's end.
 */
#include "tv/platform/udp_socket.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/support/bounded_thread.h"
#include "tv/platform/clock.h"
#include "tv/platform/loopback.h"

namespace tv::platform {
namespace {

// Ports of this file; clear of the suite's own so parallel test programs under Wine, which
// share 127.0.0.1, keep apart.
constexpr uint16_t kPortA = 40911;
constexpr uint16_t kPortB = 40912;

class UdpSocketTest : public testing::Test {
  protected:
    // Members outlive the test body, so this startup is in place before any socket in a fixture
    // test is made and stays until after those sockets are destroyed.
    SocketsStartup sockets_{2, 0};
};

// No SocketsStartup exists here, so the socket gets no handle and every later call fails: the bind
// returns false, and even a zero wait reports kFailed rather than kTimeout.
TEST(UdpSocketWithoutStartup, HasNoSocket) {
    UdpSocket socket;
    EXPECT_FALSE(socket.valid());
    EXPECT_EQ(socket.error(), 10093u);  // WSANOTINITIALISED
    EXPECT_FALSE(socket.BindLoopbackExclusive(kPortA));
    EXPECT_EQ(socket.WaitReadable(0), WaitResult::kFailed);
}

TEST_F(UdpSocketTest, StartupReportsSuccess) {
    EXPECT_TRUE(sockets_.started());
}

// The first socket keeps the port. The second socket's refused bind leaves a nonzero error code,
// while the first socket's error stays 0.
TEST_F(UdpSocketTest, SecondBindOfAPortFails) {
    UdpSocket first;
    UdpSocket second;
    ASSERT_TRUE(first.BindLoopbackExclusive(kPortA));
    EXPECT_EQ(first.error(), 0u);
    EXPECT_FALSE(second.BindLoopbackExclusive(kPortA));
    EXPECT_NE(second.error(), 0u);
}

// The payload has a zero byte in the middle, so comparing by the received length shows the whole
// count arrives. The sender is bound to kPortB so that its reported port can be checked.
TEST_F(UdpSocketTest, DatagramArrivesWithItsSender) {
    UdpSocket receiver;
    UdpSocket sender;
    ASSERT_TRUE(receiver.BindLoopbackExclusive(kPortA));
    ASSERT_TRUE(sender.BindLoopbackExclusive(kPortB));
    const uint8_t datagram[] = {1, 2, 3, 0, 5};
    ASSERT_TRUE(sender.SendTo({LoopbackAddress(), kPortA}, datagram, sizeof(datagram)));
    ASSERT_EQ(receiver.WaitReadable(5000), WaitResult::kReadable);
    uint8_t buffer[16] = {};
    const ReceiveResult received = receiver.Receive(buffer, sizeof(buffer));
    ASSERT_EQ(received.status, ReceiveStatus::kReceived);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + received.length),
              std::vector<uint8_t>(std::begin(datagram), std::end(datagram)));
    EXPECT_EQ(received.sender.address, LoopbackAddress());
    EXPECT_EQ(received.sender.port, kPortB);
}

// The sender is never bound, yet it can still send. The 200-byte datagram meets a 128-byte buffer
// and comes back as kTooLong. The next Receive yields the 128-byte one, so the long datagram was
// taken off the queue, and a datagram exactly the buffer's size counts as received.
TEST_F(UdpSocketTest, DatagramLongerThanTheBufferIsReportedAndDropped) {
    UdpSocket receiver;
    UdpSocket sender;
    ASSERT_TRUE(receiver.BindLoopbackExclusive(kPortA));
    const std::vector<uint8_t> longer(200, 'x');
    const std::vector<uint8_t> fitting(128, 'y');
    ASSERT_TRUE(sender.SendTo({LoopbackAddress(), kPortA}, longer.data(), longer.size()));
    ASSERT_TRUE(sender.SendTo({LoopbackAddress(), kPortA}, fitting.data(), fitting.size()));
    uint8_t buffer[128];
    ASSERT_EQ(receiver.WaitReadable(5000), WaitResult::kReadable);
    EXPECT_EQ(receiver.Receive(buffer, sizeof(buffer)).status, ReceiveStatus::kTooLong);
    ASSERT_EQ(receiver.WaitReadable(5000), WaitResult::kReadable);
    const ReceiveResult next = receiver.Receive(buffer, sizeof(buffer));
    EXPECT_EQ(next.status, ReceiveStatus::kReceived);
    EXPECT_EQ(next.length, fitting.size());
}

// A zero-length send with a null pointer still makes the socket readable. Receive reports
// kReceived with length 0, so an empty datagram is not treated as no datagram.
TEST_F(UdpSocketTest, EmptyDatagramIsADatagram) {
    UdpSocket receiver;
    UdpSocket sender;
    ASSERT_TRUE(receiver.BindLoopbackExclusive(kPortA));
    ASSERT_TRUE(sender.SendTo({LoopbackAddress(), kPortA}, nullptr, 0));
    ASSERT_EQ(receiver.WaitReadable(5000), WaitResult::kReadable);
    uint8_t buffer[4];
    const ReceiveResult received = receiver.Receive(buffer, sizeof(buffer));
    EXPECT_EQ(received.status, ReceiveStatus::kReceived);
    EXPECT_EQ(received.length, 0u);
}

// With no traffic for 50 ms the result is kTimeout, which is distinct from kFailed.
TEST_F(UdpSocketTest, WaitTimesOutWithoutTraffic) {
    UdpSocket socket;
    ASSERT_TRUE(socket.BindLoopbackExclusive(kPortA));
    EXPECT_EQ(socket.WaitReadable(50), WaitResult::kTimeout);
}

// pending starts as kReadable so that a wait which never returned cannot pass as kFailed. The 50
// ms sleep gives the thread time to enter its 60 s wait before Interrupt. The second wait after
// Join shows that the interrupt lasts: a fresh wait also reports kFailed.
TEST_F(UdpSocketTest, InterruptEndsAPendingAndEveryLaterWait) {
    UdpSocket socket;
    ASSERT_TRUE(socket.BindLoopbackExclusive(kPortA));
    WaitResult pending = WaitResult::kReadable;
    test::BoundedThread waiter([&] { pending = socket.WaitReadable(60000); });
    SleepMs(50);
    socket.Interrupt();
    waiter.Join("the interrupt to end the pending wait");
    EXPECT_EQ(pending, WaitResult::kFailed);
    EXPECT_EQ(socket.WaitReadable(60000), WaitResult::kFailed);
}

}  // namespace
}  // namespace tv::platform
