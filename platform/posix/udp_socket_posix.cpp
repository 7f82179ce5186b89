/*
 * Emulates Windows Sockets UDP on POSIX. SocketsStartup objects count process-wide start-ups, and
 * a UdpSocket can only be made while one is alive. Each socket pairs its UDP descriptor with an
 * eventfd. Interrupt, or the end of the last start-up, writes to that eventfd, and WaitReadable,
 * which polls both, then reports failure. Errors are kept on the socket as errno values or Winsock
 * codes.
 */
#include "tv/platform/udp_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>

#include <cerrno>
#include <mutex>
#include <set>

#include "machine/unique_fd.h"
#include "tv/platform/loopback.h"
#include "tv/platform/wait.h"

namespace tv::platform {
namespace {

// WSAVERNOTSUPPORTED: a version Windows Sockets do not have.
constexpr uint32_t kVersionNotSupported = 10092;
// WSANOTINITIALISED: a socket asked for while no start-up object is alive.
constexpr uint32_t kNotInitialised = 10093;

// Live SocketsStartup objects of the process: without one there are no sockets, as on Windows.
// The sockets' wake descriptors: as WSACleanup does, the last start-up's end cancels every
// wait, pending or later, of the sockets still open.
std::mutex g_mutex;
// The count and the set are read and changed only under g_mutex. A socket's eventfd stays in
// g_wakes from its creation until its destructor.
int g_startups = 0;
std::set<int> g_wakes;

void Wake(int wake) {
    const uint64_t one = 1;
    // Adds one to the eventfd's counter. The descriptor is non-blocking, so this write never
    // blocks the caller, even while g_mutex is held.
    [[maybe_unused]] ssize_t written = ::write(wake, &one, sizeof(one));
}

uint64_t NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Milliseconds on a monotonic clock, so deadlines do not move with wall-clock changes; for
    // example, 5 s and 250000000 ns gives 5250.
    return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}

sockaddr_in ToSockaddr(const UdpEndpoint& endpoint) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(endpoint.address);
    address.sin_port = htons(endpoint.port);
    return address;
}

}  // namespace

SocketsStartup::SocketsStartup(uint8_t major, uint8_t)
    : started_(major >= 1), error_(major >= 1 ? 0 : kVersionNotSupported) {
    if (started_) {
        std::lock_guard lock(g_mutex);
        ++g_startups;
    }
}

SocketsStartup::~SocketsStartup() {
    if (!started_) {
        return;
    }
    std::lock_guard lock(g_mutex);
    // The eventfds are never read back, so the sockets woken here fail every later wait, even
    // after a new start-up.
    if (--g_startups == 0) {
        for (const int wake : g_wakes) {
            Wake(wake);
        }
    }
}

struct UdpSocket::State {
    machine::UniqueFd socket;
    machine::UniqueFd wake;  // eventfd; readable once Interrupt() has been called
    uint32_t error = 0;
};

UdpSocket::UdpSocket() : state_(std::make_unique<State>()) {
    std::lock_guard lock(g_mutex);
    // Without a live start-up no descriptors are made, and valid() stays false.
    if (g_startups == 0) {
        state_->error = kNotInitialised;
        return;
    }
    machine::UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    machine::UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
    if (!wake.valid() || !socket.valid()) {
        // The error is taken from errno. A descriptor that did open is closed when its UniqueFd
        // goes out of scope.
        state_->error = uint32_t(errno);
    } else {
        g_wakes.insert(wake.get());
        state_->wake = std::move(wake);
        state_->socket = std::move(socket);
    }
}

UdpSocket::~UdpSocket() {
    // The eventfd leaves g_wakes while it is still open, so the end of a start-up cannot write to
    // a descriptor number that has since been reused.
    if (valid()) {
        std::lock_guard lock(g_mutex);
        g_wakes.erase(state_->wake.get());
        ::shutdown(state_->socket.get(), SHUT_RDWR);
    }
}

bool UdpSocket::valid() const {
    return state_->socket.valid();
}

uint32_t UdpSocket::error() const {
    return state_->error;
}

bool UdpSocket::BindLoopbackExclusive(uint16_t port) {
    if (!valid()) {
        return false;
    }
    sockaddr_in address = ToSockaddr({LoopbackAddress(), port});
    // Binds to the loopback address only. On failure errno is kept for error().
    if (::bind(state_->socket.get(), reinterpret_cast<const sockaddr*>(&address),
               sizeof(address)) != 0) {
        state_->error = uint32_t(errno);
        return false;
    }
    return true;
}

bool UdpSocket::SendTo(const UdpEndpoint& to, const uint8_t* data, size_t size) {
    if (!valid()) {
        return false;
    }
    sockaddr_in address = ToSockaddr(to);
    ssize_t sent;
    do {
        // MSG_NOSIGNAL keeps a send error from raising SIGPIPE. A partial send counts as failure.
        sent = ::sendto(state_->socket.get(), data, size, MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (sent < 0 && errno == EINTR);
    return sent >= 0 && size_t(sent) == size;
}

WaitResult UdpSocket::WaitReadable(uint32_t timeoutMs) {
    if (!valid()) {
        return WaitResult::kFailed;
    }
    // The deadline is fixed once, so an EINTR retry waits only for the time left; for example, a
    // 500 ms timeout with 200 ms already gone polls for 300.
    const uint64_t deadline = NowMs() + timeoutMs;
    for (;;) {
        pollfd fds[2] = {{state_->wake.get(), POLLIN, 0}, {state_->socket.get(), POLLIN, 0}};
        const uint64_t now = NowMs();
        const int remaining = timeoutMs == kWaitForever ? -1
                              : now >= deadline         ? 0
                                                        : int(deadline - now);
        const int ready = ::poll(fds, 2, remaining);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // Any event on the eventfd, whether from Interrupt or from the last start-up's end, is a
        // failure, as is an invalid socket descriptor.
        if (ready < 0 || fds[0].revents != 0 || (fds[1].revents & POLLNVAL) != 0) {
            return WaitResult::kFailed;
        }
        if (ready == 0) {
            return WaitResult::kTimeout;
        }
        // Any other event on the socket, including an error condition, counts as readable, and
        // Receive then meets that error.
        return WaitResult::kReadable;
    }
}

// Does not block. On failure it returns the default-constructed result.
ReceiveResult UdpSocket::Receive(uint8_t* buffer, size_t size) {
    ReceiveResult result;
    if (!valid()) {
        return result;
    }
    sockaddr_in from{};
    socklen_t fromLength = sizeof(from);
    ssize_t received;
    do {
        // MSG_TRUNC: the datagram's real length, so a longer one is seen and dropped.
        received = ::recvfrom(state_->socket.get(), buffer, size, MSG_TRUNC | MSG_DONTWAIT,
                              reinterpret_cast<sockaddr*>(&from), &fromLength);
    } while (received < 0 && errno == EINTR);
    if (received < 0) {
        return result;
    }
    result.sender = {ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
    // With MSG_TRUNC the length is the datagram's full size; for example, 1500 bytes into a
    // 1024-byte buffer gives 1500 and kTooLong, with the sender still filled in.
    if (size_t(received) > size) {
        result.status = ReceiveStatus::kTooLong;
        return result;
    }
    result.status = ReceiveStatus::kReceived;
    result.length = size_t(received);
    return result;
}

void UdpSocket::Interrupt() {
    // Wakes only this socket. The eventfd is never drained, so every later WaitReadable on it
    // fails as well.
    if (state_->wake.valid()) {
        Wake(state_->wake.get());
    }
}

}  // namespace tv::platform
