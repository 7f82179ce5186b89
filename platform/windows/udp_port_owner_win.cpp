#include "tv/platform/udp_port_owner.h"

#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <optional>
#include <vector>

#include "scoped_handle_win.h"

namespace tv::platform {
namespace {

// The pid owning the IPv4 UDP socket at `endpoint`: the exact address first, else the wildcard
// address on that port.
std::optional<DWORD> SocketOwner(const UdpEndpoint& endpoint) {
    std::vector<unsigned char> buffer;
    DWORD size = 0;
    DWORD status = ERROR_INSUFFICIENT_BUFFER;
    // The table may grow between the size query and the read: try again with the new size.
    for (int attempt = 0; attempt < 4 && status == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
        buffer.resize(size);
        status = ::GetExtendedUdpTable(buffer.empty() ? nullptr : buffer.data(), &size, FALSE,
                                       AF_INET, UDP_TABLE_OWNER_PID, 0);
    }
    if (status != NO_ERROR) {
        return std::nullopt;
    }
    const auto* table = reinterpret_cast<const MIB_UDPTABLE_OWNER_PID*>(buffer.data());
    const DWORD address = ::htonl(endpoint.address);
    const DWORD port = ::htons(endpoint.port);
    std::optional<DWORD> wildcardOwner;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_UDPROW_OWNER_PID& row = table->table[i];
        if ((row.dwLocalPort & 0xFFFFu) != port) {
            continue;
        }
        if (row.dwLocalAddr == address) {
            return row.dwOwningPid;
        }
        if (row.dwLocalAddr == INADDR_ANY && !wildcardOwner) {
            wildcardOwner = row.dwOwningPid;
        }
    }
    return wildcardOwner;
}

bool TokenUserIsLocalSystem(HANDLE token) {
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) {
        return false;
    }
    std::vector<unsigned char> buffer(size);
    if (!::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        return false;
    }
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    return ::IsWellKnownSid(user->User.Sid, WinLocalSystemSid) != FALSE;
}

}  // namespace

// The UDP table names each socket's owner by its local endpoint alone.
bool UdpPortOwnerIsLocalSystem(const UdpEndpoint& sender, const UdpEndpoint&) {
    auto pid = SocketOwner(sender);
    if (!pid) {
        return false;
    }
    win::OwnedHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, *pid));
    if (!process) {
        return false;
    }
    win::OwnedHandle token;
    if (!::OpenProcessToken(process.get(), TOKEN_QUERY, token.receive())) {
        return false;
    }
    return TokenUserIsLocalSystem(token.get());
}

}  // namespace tv::platform
