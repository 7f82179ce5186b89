/*
 * Lets one process per session and class name own a top-level window's close endpoint, and lets
 * other processes ask that window to close. The owner's constructor takes an exclusive
 * non-blocking flock, replaces any stale socket file and listens. QuitLoopOnClose watches the
 * listening socket, and acceptClose reads the request. SendCloseToTopWindow connects, writes
 * "close" and blocks until the owner closes the connection it was handed, so the sender returns
 * only after the owner's teardown.
 */
#include "machine/top_window.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <filesystem>

#include "base/ascii_text.h"
#include "machine/machine.h"
#include "machine/machine_sessions.h"
#include "machine/message_loop.h"
#include "machine/unix_address.h"

namespace tv::machine {
namespace {

constexpr char kCloseRequest[] = "close";
// How long a connected sender may take to write its request.
constexpr int kRequestWaitMs = 1000;

std::string WindowPath(std::string_view className) {
    // The session number keeps the same class in different sessions apart, and lower-casing makes
    // lookup by class name ignore case.
    return MachinePath("windows/" + std::to_string(ProcessSession()) + "/" + LowerAscii(className));
}

}  // namespace

TopWindowEndpoint::TopWindowEndpoint(std::string_view className) : path_(WindowPath(className)) {
    sockaddr_un address;
    if (className.empty() || className.find('/') != std::string_view::npos ||
        !FillUnixAddress(path_, address)) {
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), error);
    // The lock file itself stays on disk. Ownership is the flock, which the kernel drops when its
    // holder dies, so a dead owner's class can be taken again.
    lock_.reset(::open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (!lock_.valid() || ::flock(lock_.get(), LOCK_EX | LOCK_NB) != 0) {
        lock_.reset();
        return;
    }
    // The lock is ours, so a socket file there was left by an owner that died.
    ::unlink(path_.c_str());
    UniqueFd socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!socket.valid() ||
        ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(socket.get(), 4) != 0) {
        return;
    }
    socket_ = std::move(socket);
}

TopWindowEndpoint::~TopWindowEndpoint() {
    // The file is unlinked only by an endpoint that bound it. An endpoint that lost the lock race
    // never removes a live owner's socket.
    if (socket_.valid()) {
        ::unlink(path_.c_str());
    }
}

UniqueFd TopWindowEndpoint::acceptClose() {
    // The accept is non-blocking so that a wake-up with no sender waiting returns at once instead
    // of stalling the message loop.
    UniqueFd connection(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!connection.valid()) {
        return UniqueFd();
    }
    // The sender writes its request right after connecting; wait for it briefly.
    pollfd entry{connection.get(), POLLIN, 0};
    if (::poll(&entry, 1, kRequestWaitMs) <= 0) {
        return UniqueFd();
    }
    char request[16] = {};
    // A SOCK_SEQPACKET receive gives one whole message. Only the exact five bytes "close" are
    // accepted. Any other message drops the connection, which ends the sender's wait.
    const ssize_t length = ::recv(connection.get(), request, sizeof(request), 0);
    if (length == ssize_t(sizeof(kCloseRequest) - 1) &&
        std::memcmp(request, kCloseRequest, size_t(length)) == 0) {
        return connection;
    }
    return UniqueFd();
}

bool SendCloseToTopWindow(std::string_view className) {
    sockaddr_un address;
    if (!FillUnixAddress(WindowPath(className), address)) {
        return false;
    }
    UniqueFd socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!socket.valid() ||
        ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) !=
            0 ||
        ::send(socket.get(), kCloseRequest, sizeof(kCloseRequest) - 1, MSG_NOSIGNAL) < 0) {
        return false;
    }
    // The owner closes the connection once the close has been handled (or when it dies).
    char reply[16];
    // Reads until the owner closes the connection (0) or an error occurs. After a successful send,
    // true is returned either way.
    while (::recv(socket.get(), reply, sizeof(reply), 0) > 0) {
    }
    return true;
}

void QuitLoopOnClose(MessageLoop& loop, TopWindowEndpoint& endpoint, UniqueFd& handled) {
    if (!endpoint.isOpen()) {
        return;
    }
    // The callback captures loop, endpoint and handled by reference, so all three must outlive the
    // watch.
    loop.Watch(endpoint.descriptor(), [&loop, &endpoint, &handled] {
        if (auto connection = endpoint.acceptClose(); connection.valid()) {
            handled = std::move(connection);
            loop.Quit(0);
        }
    });
}

}  // namespace tv::machine
