/*
 * Delivers device-change notices as AF_UNIX datagrams. BroadcastDeviceNotice walks every socket
 * file under the machine's devices folder and sends "<event>\t<name>" to each one. A
 * DeviceNoticeReceiver binds one such socket per process in its session's folder, and its wait()
 * parses incoming datagrams back into a DeviceNotice. SendClientPeerControl sends a single word to
 * one session's client-peer socket. Only receivers already bound when a broadcast runs get it.
 */
#include "machine/device_notice.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <filesystem>

#include "machine/machine.h"
#include "machine/unique_fd.h"
#include "machine/unix_address.h"

namespace tv::machine {
namespace {

namespace fs = std::filesystem;

// Largest datagram wait() accepts. A longer one is detected through MSG_TRUNC and dropped.
constexpr size_t kMaxNotice = 512;

}  // namespace

std::string KeyInterfaceName(uint32_t serial) {
    return "\\\\?\\HID#VID_0E50&PID_0002#" + std::to_string(serial) +
           "#{4d1e55b2-f16f-11cf-88cb-001111000030}";
}

// One unbound socket serves every send. When it cannot be created, nothing is sent and 0 is
// returned.
int BroadcastDeviceNotice(const DeviceNotice& notice) {
    const std::string text = std::to_string(notice.event) + "\t" + notice.interfaceName;
    UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        return 0;
    }
    int delivered = 0;
    std::error_code ec;
    // The walk is recursive, so it reaches the per-session folders devices/S/<pid>. An iteration
    // error ends the walk, and the count delivered so far is returned.
    fs::recursive_directory_iterator it(MachinePath("devices"), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (!it->is_socket(ec)) {
            continue;
        }
        sockaddr_un address;
        if (!FillUnixAddress(it->path().string(), address)) {
            continue;
        }
        // MSG_DONTWAIT keeps a receiver with a full queue from blocking the broadcaster. That send
        // simply does not count as delivered.
        if (::sendto(fd.get(), text.data(), text.size(), MSG_DONTWAIT,
                     reinterpret_cast<const sockaddr*>(&address), sizeof(address)) >= 0) {
            ++delivered;
        } else if (errno == ECONNREFUSED) {
            fs::remove(it->path(), ec);
            ec.clear();
        }
    }
    return delivered;
}

std::string ClientPeerControlPath(uint32_t session) {
    return MachinePath("clientpeer/" + std::to_string(session));
}

// A single attempt with no retry. It is false when the path does not fit a sockaddr_un, the socket
// cannot be made, or sendto fails.
bool SendClientPeerControl(uint32_t session, std::string_view word) {
    sockaddr_un address;
    if (!FillUnixAddress(ClientPeerControlPath(session), address)) {
        return false;
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        return false;
    }
    return ::sendto(fd.get(), word.data(), word.size(), 0,
                    reinterpret_cast<const sockaddr*>(&address), sizeof(address)) >= 0;
}

// On any failure fd_ stays invalid, so isOpen() is false and wait() returns nothing. The old file
// is unlinked before bind because bind fails when a file already sits at that pid's path.
DeviceNoticeReceiver::DeviceNoticeReceiver() {
    const std::string folder = MachinePath("devices/" + std::to_string(ProcessSession()));
    std::error_code ec;
    fs::create_directories(folder, ec);
    path_ = folder + "/" + std::to_string(::getpid());
    sockaddr_un address;
    if (!FillUnixAddress(path_, address)) {
        return;
    }
    fd_.reset(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!fd_.valid()) {
        return;
    }
    ::unlink(path_.c_str());
    if (::bind(fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        fd_.reset();
    }
}

// The socket file is unlinked only when this receiver holds a bound socket.
DeviceNoticeReceiver::~DeviceNoticeReceiver() {
    if (fd_.valid()) {
        fd_.reset();
        ::unlink(path_.c_str());
    }
}

std::optional<DeviceNotice> DeviceNoticeReceiver::wait(uint32_t timeoutMs) {
    if (!fd_.valid()) {
        return std::nullopt;
    }
    pollfd entry{fd_.get(), POLLIN, 0};
    // Timeouts above INT32_MAX wait forever (-1). A timeout or poll error returns nothing; with
    // timeoutMs 0, wait() only checks what is already queued.
    if (::poll(&entry, 1, timeoutMs > uint32_t(INT32_MAX) ? -1 : int(timeoutMs)) <= 0) {
        return std::nullopt;
    }
    char buffer[kMaxNotice];
    // With MSG_TRUNC, recv reports the datagram's full length. A result above sizeof buffer
    // therefore marks a truncated notice, which is consumed and dropped.
    ssize_t got = ::recv(fd_.get(), buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC);
    if (got <= 0 || size_t(got) > sizeof buffer) {
        return std::nullopt;
    }
    std::string_view text(buffer, size_t(got));
    size_t tab = text.find('\t');
    DeviceNotice notice{0, {}};
    // The event is parsed in decimal up to the tab. "32768\tname" gives event 32768, while
    // "32x\tname" is rejected because parsing stops before the tab.
    if (tab == std::string_view::npos ||
        std::from_chars(text.data(), text.data() + tab, notice.event).ptr != text.data() + tab) {
        return std::nullopt;
    }
    // Everything after the first tab is the interface name, including any further tabs.
    notice.interfaceName = std::string(text.substr(tab + 1));
    return notice;
}

}  // namespace tv::machine
