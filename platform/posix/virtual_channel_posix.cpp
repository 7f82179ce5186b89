#include "tv/platform/virtual_channel.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "machine/machine.h"
#include "machine/unix_address.h"
#include "tv/platform/session_self.h"
#include "tv/platform/windows_version.h"

namespace tv::platform {
namespace {

constexpr uint32_t kHeaderSize = 8;
constexpr uint32_t kHeaderFlags = 3;  // first and last piece of one message

void StoreLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = uint8_t(v >> (8 * i));
    }
}

// Waits for `events` on the socket for at most timeoutMs.
ChannelIoOutcome WaitReady(int fd, short events, uint32_t timeoutMs) {
    pollfd entry{fd, events, 0};
    int timeout = timeoutMs > uint32_t(INT32_MAX) ? -1 : int(timeoutMs);
    for (;;) {
        int ready = ::poll(&entry, 1, timeout);
        if (ready > 0) {
            return ChannelIoOutcome::Done;
        }
        if (ready == 0) {
            return ChannelIoOutcome::TimedOut;
        }
        if (errno != EINTR) {
            return ChannelIoOutcome::WaitFailed;
        }
    }
}

// After a read of 0 bytes: whether the peer has closed its end (or the file was cancelled),
// rather than sent an empty message, which reads as 0 bytes too.
bool PeerHasGone(int fd) {
    pollfd entry{fd, POLLRDHUP, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLHUP | POLLRDHUP)) != 0;
}

}  // namespace

void ChannelFile::close() {
    if (handle_ != kClosed) {
        ::close(int(handle_));
        handle_ = kClosed;
    }
}

ChannelOpenResult OpenVirtualChannel(const char* name, ChannelKind, ChannelFile& file) {
    const std::string path = machine::MachinePath("channels/" + std::to_string(CurrentSessionId()) +
                                                  "/" + std::string(name));
    sockaddr_un address{};
    if (!machine::FillUnixAddress(path, address)) {
        return {ChannelOpenStep::Open, uint32_t(ENAMETOOLONG)};
    }
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return {ChannelOpenStep::Open, uint32_t(errno)};
    }
    ChannelFile connected;
    connected.adopt(fd);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        return {ChannelOpenStep::Open, uint32_t(errno)};
    }
    file = std::move(connected);
    return {ChannelOpenStep::Done, 0};
}

ChannelIoResult WriteChannel(ChannelFile& file, const uint8_t* data, uint32_t size,
                             uint32_t timeoutMs) {
    if (!file.isOpen()) {
        return {ChannelIoOutcome::NotStarted, 0};
    }
    int fd = int(file.native());
    ChannelIoOutcome ready = WaitReady(fd, POLLOUT, timeoutMs);
    if (ready != ChannelIoOutcome::Done) {
        return {ready, 0};
    }
    ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
        return {ChannelIoOutcome::Failed, 0};
    }
    return {ChannelIoOutcome::Done, uint32_t(sent)};
}

ChannelIoResult ReadChannel(ChannelFile& file, uint8_t* buffer, uint32_t capacity,
                            uint32_t timeoutMs) {
    if (!file.isOpen()) {
        return {ChannelIoOutcome::NotStarted, 0};
    }
    const uint32_t header = IsWindows8OrLater() ? kHeaderSize : 0;
    if (capacity < header) {
        return {ChannelIoOutcome::Failed, 0};
    }
    int fd = int(file.native());
    ChannelIoOutcome ready = WaitReady(fd, POLLIN, timeoutMs);
    if (ready != ChannelIoOutcome::Done) {
        return {ready, 0};
    }
    ssize_t got = ::recv(fd, buffer + header, capacity - header, MSG_DONTWAIT);
    if (got == 0 && PeerHasGone(fd)) {
        // The peer's end of the connection (or a cancel): no message will come, and a new read
        // fails at once, as a read of a broken Windows channel does. An empty message is read
        // as such, as Windows reads one.
        return {ChannelIoOutcome::NotStarted, 0};
    }
    if (got < 0) {
        return {ChannelIoOutcome::Failed, 0};
    }
    if (header != 0) {
        StoreLe32(buffer, uint32_t(got));
        StoreLe32(buffer + 4, kHeaderFlags);
    }
    return {ChannelIoOutcome::Done, header + uint32_t(got)};
}

void CancelChannelIo(ChannelFile& file) {
    if (file.isOpen()) {
        // Wakes a poll of another thread; the descriptor stays valid until its owner closes it.
        ::shutdown(int(file.native()), SHUT_RDWR);
    }
}

}  // namespace tv::platform
