/*
 * Gives an IPv4 UDP socket bound to loopback that can wait for a datagram with a timeout and be
 * woken from another thread. UdpSocket keeps its socket and two events in a private State.
 * WaitReadable ties the socket to one event for reads, and Interrupt sets the other. A caller
 * binds, then loops on WaitReadable and Receive, and calls Interrupt to end that loop.
 * SocketsStartup has to succeed in the process before any UdpSocket is built.
 */
#include "tv/platform/udp_socket.h"

#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include "scoped_handle_win.h"
#include "tv/platform/loopback.h"

namespace tv::platform {
namespace {

// Handle traits for win::ScopedHandle: INVALID_SOCKET is the empty value, and release shuts down
// both directions before closing.
struct SocketKind {
    using Handle = SOCKET;
    static Handle None() { return INVALID_SOCKET; }
    static bool IsValid(Handle socket) { return socket != INVALID_SOCKET; }
    static void Release(Handle socket) {
        ::shutdown(socket, SD_BOTH);
        ::closesocket(socket);
    }
};

struct SocketEventKind : win::NullIsNone<WSAEVENT> {
    static void Release(WSAEVENT event) { ::WSACloseEvent(event); }
};

// UdpEndpoint keeps address and port in host byte order, so both are swapped to network order
// here; port 8080 (0x1F90) goes out as the bytes 0x1F then 0x90.
sockaddr_in ToSockaddr(const UdpEndpoint& endpoint) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(endpoint.address);
    address.sin_port = htons(endpoint.port);
    return address;
}

}  // namespace

// WSAStartup returns its error code directly instead of through WSAGetLastError. The intake asks
// for version 2.0 with (2, 0).
SocketsStartup::SocketsStartup(uint8_t major, uint8_t minor) {
    WSADATA data{};
    error_ = uint32_t(::WSAStartup(MAKEWORD(major, minor), &data));
    started_ = error_ == 0;
}

SocketsStartup::~SocketsStartup() {
    // WSACleanup has to be paired with a successful WSAStartup, so a failed start is not cleaned
    // up.
    if (started_) {
        ::WSACleanup();
    }
}

// Members close in reverse order: the socket before the events it signals.
struct UdpSocket::State {
    win::OwnedHandle interruptEvent;
    win::ScopedHandle<SocketEventKind> readEvent;
    win::ScopedHandle<SocketKind> socket;
    // Set after the first successful WSAEventSelect, so later waits do not select again.
    bool readSelected = false;
    // Failure code from construction or binding. SendTo, WaitReadable and Receive never change it.
    uint32_t error = 0;
};

UdpSocket::UdpSocket() : state_(std::make_unique<State>()) {
    state_->interruptEvent.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    state_->readEvent.reset(::WSACreateEvent());
    // When either event fails, no socket is created, so valid() stays false and every other method
    // returns early.
    if (!state_->interruptEvent || !state_->readEvent) {
        state_->error = ::GetLastError();
        return;
    }
    // Fails with WSANOTINITIALISED when the process has not started Windows Sockets.
    state_->socket.reset(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    if (!state_->socket) {
        state_->error = uint32_t(::WSAGetLastError());
    }
}

UdpSocket::~UdpSocket() = default;

bool UdpSocket::valid() const {
    return bool(state_->socket);
}

uint32_t UdpSocket::error() const {
    return state_->error;
}

bool UdpSocket::BindLoopbackExclusive(uint16_t port) {
    if (!valid()) {
        return false;
    }
    BOOL exclusive = TRUE;
    sockaddr_in address = ToSockaddr({LoopbackAddress(), port});
    // SO_EXCLUSIVEADDRUSE only takes effect when set before bind. It keeps any other socket from
    // binding the same port. If either call fails, the reason is kept for error().
    if (::setsockopt(state_->socket.get(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                     reinterpret_cast<const char*>(&exclusive), sizeof(exclusive)) != 0 ||
        ::bind(state_->socket.get(), reinterpret_cast<const sockaddr*>(&address),
               sizeof(address)) != 0) {
        state_->error = uint32_t(::WSAGetLastError());
        return false;
    }
    return true;
}

bool UdpSocket::SendTo(const UdpEndpoint& to, const uint8_t* data, size_t size) {
    if (!valid()) {
        return false;
    }
    sockaddr_in address = ToSockaddr(to);
    int sent = ::sendto(state_->socket.get(), reinterpret_cast<const char*>(data), int(size), 0,
                        reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    return sent != SOCKET_ERROR && size_t(sent) == size;
}

WaitResult UdpSocket::WaitReadable(uint32_t timeoutMs) {
    if (!valid()) {
        return WaitResult::kFailed;
    }
    // The network event stays selected for the socket's life (this makes it non-blocking).
    if (!state_->readSelected) {
        if (::WSAEventSelect(state_->socket.get(), state_->readEvent.get(), FD_READ) != 0) {
            return WaitResult::kFailed;
        }
        state_->readSelected = true;
    }
    // Each pass recomputes the time left until one fixed deadline. With a 500 ms timeout and a
    // wake-up at 200 ms that carries no read, the next wait lasts 300 ms.
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        const DWORD remaining = now >= deadline ? 0 : DWORD(deadline - now);
        // The interrupt event sits at index 0. WaitForMultipleObjects reports the lowest signalled
        // index, so an interrupt wins over a pending read and ends as kFailed. That event is
        // manual-reset and never reset here, so every later wait also fails at once.
        HANDLE events[2] = {state_->interruptEvent.get(), state_->readEvent.get()};
        const DWORD waited = ::WaitForMultipleObjects(2, events, FALSE, remaining);
        if (waited == WAIT_TIMEOUT) {
            return WaitResult::kTimeout;
        }
        if (waited != WAIT_OBJECT_0 + 1) {
            return WaitResult::kFailed;
        }
        WSANETWORKEVENTS happened{};
        // WSAEnumNetworkEvents also resets readEvent. When no FD_READ was recorded, the loop waits
        // again for the rest of the time.
        if (::WSAEnumNetworkEvents(state_->socket.get(), state_->readEvent.get(), &happened) != 0) {
            return WaitResult::kFailed;
        }
        if ((happened.lNetworkEvents & FD_READ) != 0) {
            return WaitResult::kReadable;
        }
    }
}

ReceiveResult UdpSocket::Receive(uint8_t* buffer, size_t size) {
    ReceiveResult result;
    if (!valid()) {
        return result;
    }
    sockaddr_in from{};
    int fromLength = sizeof(from);
    // The socket is non-blocking once selected, so with no datagram queued the call fails and the
    // result is returned as default-constructed.
    const int received = ::recvfrom(state_->socket.get(), reinterpret_cast<char*>(buffer),
                                    int(size), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (received == SOCKET_ERROR) {
        // WSAEMSGSIZE: the datagram was longer than the buffer; the system has dropped it.
        if (::WSAGetLastError() == WSAEMSGSIZE) {
            result.status = ReceiveStatus::kTooLong;
        }
        return result;
    }
    result.status = ReceiveStatus::kReceived;
    result.length = size_t(received);
    result.sender = {ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
    return result;
}

// Callable from another thread while WaitReadable blocks. It only sets the event, which wakes that
// wait.
void UdpSocket::Interrupt() {
    if (state_->interruptEvent) {
        ::SetEvent(state_->interruptEvent.get());
    }
}

}  // namespace tv::platform
