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

#include "machine_posix.h"
#include "session_notices_posix.h"
#include "tv/platform/session_self.h"
#include "unix_address_posix.h"

namespace tv::platform {
namespace {

// Wire form of one notice: the change code and the session, native order (one host).
struct NoticeWire {
    uint32_t change;
    uint32_t session;
};

// A sender waits this long for room in a listener that does not read.
constexpr int kSendTimeoutSeconds = 5;

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_;
};

std::string NoticeDir(SessionNoticeListener::Scope scope) {
    return posix::MachinePath(scope == SessionNoticeListener::Scope::AllSessions
                                  ? std::string("notices/service")
                                  : "notices/" + std::to_string(CurrentSessionId()));
}

}  // namespace

struct SessionNoticeListener::State {
    Fd socket;
    Fd wakeRead;
    Fd wakeWrite;
    std::string path;
    std::mutex mutex;
    std::deque<SessionNotice> posted;
    std::atomic<bool> closed{false};

    void Wake() {
        char byte = 1;
        [[maybe_unused]] ssize_t written = ::write(wakeWrite.get(), &byte, 1);
    }
};

SessionNoticeListener::SessionNoticeListener(Scope scope) : state_(std::make_unique<State>()) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
        state_->wakeRead.reset(pipeFds[0]);
        state_->wakeWrite.reset(pipeFds[1]);
    }
    static std::atomic<uint32_t> counter{0};
    const std::string dir = NoticeDir(scope);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string path =
        dir + "/" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    sockaddr_un address;
    if (!posix::FillUnixAddress(path, address)) {
        return;
    }
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return;
    }
    state_->socket.reset(fd);
    state_->path = path;
}

SessionNoticeListener::~SessionNoticeListener() {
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
        int ready = ::poll(fds, state_->socket.get() >= 0 ? 2 : 1,
                           timeoutMs == kWaitForever ? -1 : int(timeoutMs));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return std::nullopt;
        }
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(state_->wakeRead.get(), drain, sizeof(drain)) > 0) {
            }
            continue;
        }
        if (fds[1].revents & POLLIN) {
            NoticeWire wire{};
            ssize_t got = ::recv(state_->socket.get(), &wire, sizeof(wire), 0);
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

namespace posix {
namespace {

// Sends to every listener socket in `dir`; sockets nobody has bound any more (their program
// ended without cleaning up) are removed.
void DeliverTo(const std::string& dir, const NoticeWire& wire, NoticeDelivery& result) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string path = entry.path().string();
        sockaddr_un address;
        if (!posix::FillUnixAddress(path, address)) {
            continue;
        }
        Fd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        if (fd.get() < 0) {
            ++result.failed;
            continue;
        }
        timeval limit{kSendTimeoutSeconds, 0};
        ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        ssize_t sent;
        do {
            sent = ::sendto(fd.get(), &wire, sizeof(wire), 0, reinterpret_cast<sockaddr*>(&address),
                            sizeof(address));
        } while (sent < 0 && errno == EINTR);
        if (sent == ssize_t(sizeof(wire))) {
            ++result.delivered;
        } else if (errno == ECONNREFUSED || errno == ENOENT) {
            ::unlink(path.c_str());
        } else {
            ++result.failed;
        }
    }
}

}  // namespace

NoticeDelivery DeliverSessionNotice(const SessionNotice& notice) {
    NoticeWire wire{uint32_t(notice.change), notice.session};
    NoticeDelivery result;
    DeliverTo(MachinePath("notices/" + std::to_string(notice.session)), wire, result);
    DeliverTo(MachinePath("notices/service"), wire, result);
    return result;
}

}  // namespace posix
}  // namespace tv::platform
