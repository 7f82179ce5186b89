/*
 * Sends a session-change notice as one datagram to every socket in the session's notice folder and
 * then the service's, counting the sends that arrived or failed.
 */
#include "machine/notice_delivery.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "machine/machine.h"
#include "machine/unique_fd.h"
#include "machine/unix_address.h"

namespace tv::machine {

namespace {

// A sender waits this long for room in a listener that does not read.
constexpr int kSendTimeoutSeconds = 5;

// Sends to every listener socket in `dir`; sockets nobody has bound any more (their program
// ended without cleaning up) are removed.
void DeliverTo(const std::string& dir, const NoticeWire& wire, NoticeDelivery& result) {
    std::error_code ec;
    // A folder that does not exist sends nothing and counts nothing.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string path = entry.path().string();
        sockaddr_un address;
        if (!FillUnixAddress(path, address)) {
            continue;
        }
        UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        if (!fd.valid()) {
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
        // A refused or missing socket means no program has it bound; the stale file is removed and
        // counted neither way.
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

std::string SessionNoticeFolder(uint32_t session) {
    return MachinePath("notices/" + std::to_string(session));
}

std::string ServiceNoticeFolder() {
    return MachinePath("notices/service");
}

NoticeDelivery DeliverSessionNotice(uint32_t change, uint32_t session) {
    NoticeWire wire{change, session};
    NoticeDelivery result;
    // Both calls add to one result: two programs in session 3 plus the service give delivered 3.
    DeliverTo(SessionNoticeFolder(session), wire, result);
    DeliverTo(ServiceNoticeFolder(), wire, result);
    return result;
}

}  // namespace tv::machine
