/*
 * Listens for session-change notices on a Unix datagram socket bound in a notice folder, which is
 * the current session's folder or the service folder for all sessions. Next waits on the socket
 * and on a non-blocking wake pipe at once. Post queues a notice in memory and Close sets a flag;
 * both write to the pipe so that a blocked Next returns. A notice from another process arrives as
 * a fixed-size wire record, and shorter datagrams are skipped.
 */
#include "tv/platform/session_notices.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>

#include "machine/notice_delivery.h"
#include "machine/unique_fd.h"
#include "machine/unix_address.h"
#include "tv/platform/session_self.h"

namespace tv::platform {
namespace {

std::string NoticeDir(SessionNoticeListener::Scope scope) {
    return scope == SessionNoticeListener::Scope::AllSessions
               ? machine::ServiceNoticeFolder()
               : machine::SessionNoticeFolder(CurrentSessionId());
}

}  // namespace

struct SessionNoticeListener::State {
    machine::UniqueFd socket;
    machine::UniqueFd wakeRead;
    machine::UniqueFd wakeWrite;
    std::string path;
    std::mutex mutex;
    std::deque<SessionNotice> posted;
    // Next checks this before the queue, so once closed it returns nullopt even while posted
    // notices remain.
    std::atomic<bool> closed{false};

    void Wake() {
        char byte = 1;
        // A failed write on the full non-blocking pipe is harmless: the read end is then already
        // readable, so the wake is not lost.
        [[maybe_unused]] ssize_t written = ::write(wakeWrite.get(), &byte, 1);
    }
};

SessionNoticeListener::SessionNoticeListener(Scope scope) : state_(std::make_unique<State>()) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
        state_->wakeRead.reset(pipeFds[0]);
        state_->wakeWrite.reset(pipeFds[1]);
    }
    // The counter is process-wide, so together with the pid it gives each listener its own socket
    // name; for example, pid 4012 gives 4012-0, then 4012-1.
    static std::atomic<uint32_t> counter{0};
    const std::string dir = NoticeDir(scope);
    std::error_code ec;
    // Errors are ignored here; a folder that cannot be made shows up later as a failed bind, and
    // the listener is then not listening.
    std::filesystem::create_directories(dir, ec);
    const std::string path =
        dir + "/" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    sockaddr_un address;
    if (!machine::FillUnixAddress(path, address)) {
        return;
    }
    machine::UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!socket.valid()) {
        return;
    }
    ::unlink(path.c_str());
    // The unlink before this removes a leftover socket file of the same name, which would
    // otherwise make bind fail because the address is in use.
    if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        return;
    }
    state_->socket = std::move(socket);
    state_->path = path;
}

SessionNoticeListener::~SessionNoticeListener() {
    // The path is stored only after a successful bind, so only a file this listener created is
    // removed.
    if (!state_->path.empty()) {
        ::unlink(state_->path.c_str());
    }
}

bool SessionNoticeListener::IsListening() const {
    return state_->socket.get() >= 0;
}

std::optional<SessionNotice> SessionNoticeListener::Next(uint32_t timeoutMs) {
    for (;;) {
        if (state_->closed) {
            return std::nullopt;
        }
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->posted.empty()) {
                SessionNotice notice = state_->posted.front();
                state_->posted.pop_front();
                return notice;
            }
        }
        pollfd fds[2] = {{state_->wakeRead.get(), POLLIN, 0}, {state_->socket.get(), POLLIN, 0}};
        // Without a bound socket only the wake pipe is polled, so Next waits just for Post, Close
        // or the timeout. An EINTR retry starts the full timeout over.
        int ready = ::poll(fds, state_->socket.get() >= 0 ? 2 : 1,
                           timeoutMs == kWaitForever ? -1 : int(timeoutMs));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return std::nullopt;
        }
        // The pipe is drained and the loop restarts, so the closed flag and the queue are checked
        // again before the socket is read.
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(state_->wakeRead.get(), drain, sizeof(drain)) > 0) {
            }
            continue;
        }
        if (fds[1].revents & POLLIN) {
            machine::NoticeWire wire{};
            ssize_t got = ::recv(state_->socket.get(), &wire, sizeof(wire), 0);
            // A short datagram is dropped and the wait starts again with the full timeout.
            if (got == ssize_t(sizeof(wire))) {
                return SessionNotice{SessionChange(wire.change), wire.session};
            }
        }
    }
}

void SessionNoticeListener::Post(const SessionNotice& notice) {
    {
        std::lock_guard lock(state_->mutex);
        state_->posted.push_back(notice);
    }
    state_->Wake();
}

void SessionNoticeListener::Close() {
    state_->closed = true;
    state_->Wake();
}

}  // namespace tv::platform
