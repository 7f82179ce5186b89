/*
 * Mailslots are emulated with AF_UNIX datagram sockets bound under the machine folder, one folder
 * per session. Create maps the name to a socket path, makes its folders, binds the socket (taking
 * over one left by a dead reader) and pairs it with an eventfd. Read waits on both, so Interrupt
 * from another thread ends a blocked read. MailslotWriter connects to the same path and sends each
 * message as one datagram without blocking, and the reader's state removes the socket file when it
 * is destroyed.
 */
#include "tv/platform/mailslot.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "base/ascii_text.h"
#include "machine/machine.h"
#include "machine/unique_fd.h"
#include "machine/unix_address.h"
#include "tv/platform/session_self.h"

namespace tv::platform {
namespace {

constexpr std::string_view kPrefix = "\\\\.\\mailslot\\";

// "\\.\mailslot\a\b" of this session -> $TV_MACHINE/mailslots/<session>/a/b. Segments that
// could leave the folder are refused.
std::optional<sockaddr_un> MailslotAddress(std::string_view name) {
    // The prefix is matched ignoring case.
    if (!StartsWithIgnoringCase(name, kPrefix)) {
        return std::nullopt;
    }
    // The session id goes into the path, so equal names in different sessions reach different
    // sockets. Example: "\\.\mailslot\app\in" in session 2 becomes mailslots/2/app/in.
    std::string relative = "mailslots/" + std::to_string(CurrentSessionId());
    std::string_view rest = name.substr(kPrefix.size());
    for (;;) {
        const size_t end = rest.find('\\');
        const std::string_view segment = rest.substr(0, end);
        // An empty segment refuses a doubled or trailing backslash, and a "/" or NUL inside a
        // segment would split or end the path.
        if (segment.empty() || segment == "." || segment == ".." ||
            segment.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
            return std::nullopt;
        }
        relative += "/";
        relative += segment;
        if (end == std::string_view::npos) {
            break;
        }
        rest = rest.substr(end + 1);
    }
    const std::string path = machine::MachinePath(relative);
    sockaddr_un address{};
    if (!machine::FillUnixAddress(path, address)) {
        return std::nullopt;
    }
    return address;
}

bool Connect(int fd, const sockaddr_un& address) {
    return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

// A socket file left by a reader that died is taken over; a live reader's is not.
bool BindOrTakeOver(int fd, const sockaddr_un& address) {
    const auto* raw = reinterpret_cast<const sockaddr*>(&address);
    if (::bind(fd, raw, sizeof(address)) == 0) {
        return true;
    }
    // Any bind failure other than the path being taken is final.
    if (errno != EADDRINUSE) {
        return false;
    }
    // A probe connect that succeeds means a live reader holds the path. Only ECONNREFUSED, a
    // socket file with nobody bound, lets the file be unlinked and bound again; every other
    // failure leaves it alone.
    machine::UniqueFd probe(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!probe.valid() || Connect(probe.get(), address) || errno != ECONNREFUSED) {
        return false;
    }
    ::unlink(address.sun_path);
    return ::bind(fd, raw, sizeof(address)) == 0;
}

}  // namespace

struct Mailslot::State {
    // Removes the socket file when the reader is destroyed.
    ~State() {
        if (socket.valid()) {
            ::unlink(address.sun_path);
        }
    }
    machine::UniqueFd socket;
    machine::UniqueFd wake;  // eventfd; readable once Interrupt() has been called
    sockaddr_un address{};
    uint32_t maxMessageSize = 0;
};

Mailslot::Mailslot(std::unique_ptr<State> state) : state_(std::move(state)) {}

Mailslot::~Mailslot() = default;

std::unique_ptr<Mailslot> Mailslot::Create(std::string_view name, uint32_t maxMessageSize) {
    auto address = MailslotAddress(name);
    if (!address) {
        return nullptr;
    }
    std::error_code ec;
    // The error is ignored; a folder that could not be made shows up as a failed bind.
    std::filesystem::create_directories(std::filesystem::path(address->sun_path).parent_path(), ec);
    machine::UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    machine::UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!wake.valid() || !socket.valid() || !BindOrTakeOver(socket.get(), *address)) {
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->socket = std::move(socket);
    state->wake = std::move(wake);
    state->address = *address;
    state->maxMessageSize = maxMessageSize;
    return std::unique_ptr<Mailslot>(new Mailslot(std::move(state)));
}

MailslotReadResult Mailslot::Read(uint8_t* buffer, size_t size) {
    MailslotReadResult result;
    for (;;) {
        // The wake descriptor comes first and is checked first, so an interrupt wins even when a
        // message is waiting.
        pollfd fds[2] = {{state_->wake.get(), POLLIN, 0}, {state_->socket.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return result;
        }
        // The eventfd is never read back, so after one Interrupt every later Read ends at once.
        if (fds[0].revents != 0) {
            result.status = MailslotReadStatus::kEnded;
            return result;
        }
        // MSG_TRUNC: the message's real length, so a longer one is seen and dropped whole.
        const ssize_t received =
            ::recv(state_->socket.get(), buffer, size, MSG_TRUNC | MSG_DONTWAIT);
        if (received < 0) {
            // EAGAIN after a ready poll means the datagram was taken meanwhile, so the wait starts
            // over.
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return result;
        }
        const size_t length = size_t(received);
        // With MSG_TRUNC the length is the datagram's full size, and the datagram is consumed even
        // when it does not fit. Example: a 300-byte message with a 256-byte buffer reports
        // kDropped. A maxMessageSize of 0 sets no limit.
        if (length > size || (state_->maxMessageSize != 0 && length > state_->maxMessageSize)) {
            result.status = MailslotReadStatus::kDropped;
            return result;
        }
        result.status = MailslotReadStatus::kMessage;
        result.length = length;
        return result;
    }
}

void Mailslot::Interrupt() {
    const uint64_t one = 1;
    // Any nonzero count makes the eventfd readable, so the result of the write is not needed.
    [[maybe_unused]] ssize_t written = ::write(state_->wake.get(), &one, sizeof(one));
}

struct MailslotWriter::State {
    machine::UniqueFd socket;
};

MailslotWriter::MailslotWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}

MailslotWriter::~MailslotWriter() = default;

std::unique_ptr<MailslotWriter> MailslotWriter::OpenExisting(std::string_view name) {
    auto address = MailslotAddress(name);
    if (!address) {
        return nullptr;
    }
    machine::UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    // Connecting fails when no reader has bound the path, so a writer exists only while a reader
    // does.
    if (!socket.valid() || !Connect(socket.get(), *address)) {
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->socket = std::move(socket);
    return std::unique_ptr<MailslotWriter>(new MailslotWriter(std::move(state)));
}

bool MailslotWriter::Write(const uint8_t* data, size_t size) {
    ssize_t sent;
    do {
        // MSG_NOSIGNAL keeps a closed reader from raising SIGPIPE, and MSG_DONTWAIT makes a full
        // queue fail the send instead of blocking. Success needs the whole message to go as one
        // datagram.
        sent = ::send(state_->socket.get(), data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent >= 0 && size_t(sent) == size;
}

}  // namespace tv::platform
