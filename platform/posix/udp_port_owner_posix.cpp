#include "tv/platform/udp_port_owner.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "machine/machine.h"
#include "machine/machine_sessions.h"
#include "machine/process_table.h"
#include "machine/unique_fd.h"

namespace tv::platform {
namespace {

// The check runs for every record and query a sender may flood the intake with, so it asks
// the kernel for the one socket and reads /proc only where an answer can be.

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using OwnedDir = std::unique_ptr<DIR, DirCloser>;

std::optional<uint32_t> ParseDecimal(std::string_view text) {
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The inode of the IPv4 UDP socket at `local`, looked up by the kernel as for a datagram from
// `remote` (so a socket connected to `remote` is found too); 0 when there is none. One lookup,
// where /proc/net/udp walks the whole hash table of the host.
uint64_t SocketInode(const UdpEndpoint& local, const UdpEndpoint& remote) {
    const machine::UniqueFd diag(
        ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!diag.valid()) {
        return 0;
    }
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST;
    ask.request.sdiag_family = AF_INET;
    ask.request.sdiag_protocol = IPPROTO_UDP;
    ask.request.idiag_states = ~0u;
    // The lookup takes the source as "src" and the socket's own address as "dst".
    ask.request.id.idiag_src[0] = htonl(remote.address);
    ask.request.id.idiag_sport = htons(remote.port);
    ask.request.id.idiag_dst[0] = htonl(local.address);
    ask.request.id.idiag_dport = htons(local.port);
    ask.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    ask.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(diag.get(), &ask, sizeof ask, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) != ssize_t(sizeof ask)) {
        return 0;
    }
    alignas(nlmsghdr) char answer[1024];
    const ssize_t got = ::recv(diag.get(), answer, sizeof answer, 0);
    const auto* header = reinterpret_cast<const nlmsghdr*>(answer);
    if (got < ssize_t(NLMSG_LENGTH(sizeof(inet_diag_msg))) || !NLMSG_OK(header, size_t(got)) ||
        header->nlmsg_type != SOCK_DIAG_BY_FAMILY) {
        return 0;
    }
    return static_cast<const inet_diag_msg*>(NLMSG_DATA(header))->idiag_inode;
}

bool ProcessHoldsSocket(const char* pid, std::string_view link) {
    const std::string folder = std::string("/proc/") + pid + "/fd/";
    OwnedDir fds(::opendir(folder.c_str()));
    if (!fds) {
        return false;
    }
    std::string path = folder;
    char target[64];
    while (dirent* entry = ::readdir(fds.get())) {
        path.resize(folder.size());
        path += entry->d_name;
        const ssize_t length = ::readlink(path.c_str(), target, sizeof(target));
        if (length > 0 && std::string_view(target, size_t(length)) == link) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool UdpPortOwnerIsLocalSystem(const UdpEndpoint& sender, const UdpEndpoint& receiver) {
    // An unconnected socket answers any source; a connected one only its peer.
    uint64_t inode = SocketInode(sender, {});
    if (inode == 0) {
        inode = SocketInode(sender, receiver);
    }
    if (inode == 0) {
        return false;
    }
    // Only the machine's own processes can run as LocalSystem, so only their descriptors are
    // searched: a flood from any other sender costs a few reads, not a walk through every
    // process of the host. The table's names are read without its lock: each record is
    // replaced in one step, and the holder's record is checked for a reused pid.
    const std::string link = "socket:[" + std::to_string(inode) + "]";
    OwnedDir table(::opendir(machine::MachinePath("processes").c_str()));
    if (!table) {
        return false;
    }
    while (dirent* entry = ::readdir(table.get())) {
        const auto pid = ParseDecimal(entry->d_name);
        if (!pid || !ProcessHoldsSocket(entry->d_name, link)) {
            continue;
        }
        const auto record = machine::ReadProcessRecord(*pid);
        return record && machine::LivenessOf(*record) == machine::ProcessLiveness::Running &&
               record->account == machine::kSystemAccount;
    }
    return false;
}

}  // namespace tv::platform
