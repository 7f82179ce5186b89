#include "tv/platform/udp_port_owner.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "machine_sessions_posix.h"
#include "process_table_posix.h"

namespace tv::platform {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using OwnedDir = std::unique_ptr<DIR, DirCloser>;

std::optional<uint32_t> ParseDecimal(std::string_view text) {
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The inode of the IPv4 UDP socket bound to `endpoint`: the exact address first, else one bound
// to the wildcard address on that port (an unbound sender's source address is chosen by the
// route, its socket shows 0.0.0.0).
std::optional<std::string> SocketInode(const UdpEndpoint& endpoint) {
    std::ifstream table("/proc/net/udp");
    char exact[16];
    char wildcard[16];
    // The kernel prints the address as the network-order word in host order, the port in hex.
    std::snprintf(exact, sizeof(exact), "%08X:%04X", unsigned(htonl(endpoint.address)),
                  unsigned(endpoint.port));
    std::snprintf(wildcard, sizeof(wildcard), "%08X:%04X", 0u, unsigned(endpoint.port));
    std::optional<std::string> wildcardInode;
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
              timeout >> inode)) {
            continue;
        }
        if (local == exact) {
            return inode;
        }
        if (local == wildcard && !wildcardInode) {
            wildcardInode = inode;
        }
    }
    return wildcardInode;
}

bool ProcessHoldsSocket(const std::string& pid, const std::string& link) {
    const std::string folder = "/proc/" + pid + "/fd";
    OwnedDir fds(::opendir(folder.c_str()));
    if (!fds) {
        return false;
    }
    char target[64];
    while (dirent* entry = ::readdir(fds.get())) {
        const std::string path = folder + "/" + entry->d_name;
        const ssize_t length = ::readlink(path.c_str(), target, sizeof(target));
        if (length > 0 && std::string_view(target, size_t(length)) == link) {
            return true;
        }
    }
    return false;
}

std::optional<uint32_t> SocketOwner(const std::string& inode) {
    const std::string link = "socket:[" + inode + "]";
    OwnedDir processes(::opendir("/proc"));
    if (!processes) {
        return std::nullopt;
    }
    while (dirent* entry = ::readdir(processes.get())) {
        auto pid = ParseDecimal(entry->d_name);
        if (pid && ProcessHoldsSocket(entry->d_name, link)) {
            return pid;
        }
    }
    return std::nullopt;
}

std::optional<uint32_t> ParentOf(uint32_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content;
    std::getline(stat, content);
    // The command name may hold blanks and parentheses: the fields follow the last ')'.
    const size_t close = content.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(content.substr(close + 1));
    std::string state;
    uint32_t parent = 0;
    if (!(fields >> state >> parent)) {
        return std::nullopt;
    }
    return parent;
}

}  // namespace

bool UdpPortOwnerIsLocalSystem(const UdpEndpoint& endpoint) {
    auto inode = SocketInode(endpoint);
    if (!inode || *inode == "0") {
        return false;
    }
    auto pid = SocketOwner(*inode);
    while (pid && *pid > 1) {
        auto record = posix::ReadProcessRecord(*pid);
        if (record && posix::LivenessOf(*record) == posix::ProcessLiveness::Running) {
            return record->account == posix::kSystemAccount;
        }
        pid = ParentOf(*pid);
    }
    return false;
}

}  // namespace tv::platform
