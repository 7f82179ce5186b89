#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tv::platform {

// Windows Sockets for the lifetime of the object (WSAStartup / WSACleanup with the version
// asked for). As on Windows, a UdpSocket made while no start-up object is alive in the
// process has no socket, and once the last one has ended every wait of a socket still open
// fails, also one that is pending (WSACleanup cancels it); the simulated machine keeps both.
class SocketsStartup {
  public:
    SocketsStartup(uint8_t major, uint8_t minor);
    ~SocketsStartup();
    SocketsStartup(const SocketsStartup&) = delete;
    SocketsStartup& operator=(const SocketsStartup&) = delete;

    bool started() const { return started_; }
    // WSAStartup's error code when it failed.
    uint32_t error() const { return error_; }

  private:
    bool started_ = false;
    uint32_t error_ = 0;
};

// An IPv4 address and port, both in host byte order.
struct UdpEndpoint {
    uint32_t address = 0;
    uint16_t port = 0;
};

enum class WaitResult { kReadable, kTimeout, kFailed };

enum class ReceiveStatus {
    kReceived,
    kTooLong,  // the datagram did not fit the buffer and has been dropped
    kFailed,
};

struct ReceiveResult {
    ReceiveStatus status = ReceiveStatus::kFailed;
    size_t length = 0;
    UdpEndpoint sender;
};

// An IPv4 UDP socket. Shut down and closed by the destructor.
class UdpSocket {
  public:
    UdpSocket();
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // False when the socket could not be made (for instance without SocketsStartup).
    bool valid() const;
    // The Windows Sockets error (errno on the simulated machine) of the socket's making, or of
    // its last failed bind.
    uint32_t error() const;

    // Binds to the machine's loopback address and `port` so that no other socket can share
    // the port (SO_EXCLUSIVEADDRUSE on Windows; no SO_REUSEADDR on the simulated machine).
    bool BindLoopbackExclusive(uint16_t port);

    // One datagram; false when the send failed.
    bool SendTo(const UdpEndpoint& to, const uint8_t* data, size_t size);

    // Waits until a datagram can be received. After kReadable the caller receives one
    // datagram before it waits again.
    WaitResult WaitReadable(uint32_t timeoutMs);

    // Receives one datagram of at most `size` bytes without blocking for long.
    ReceiveResult Receive(uint8_t* buffer, size_t size);

    // Makes the pending wait and every later one fail. Safe from any thread while another
    // thread waits; the socket itself stays open until the destructor. This is how an owner
    // ends a responder: closing the socket under a waiting thread is not safe, so it closes
    // only after the join.
    void Interrupt();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tv::platform
