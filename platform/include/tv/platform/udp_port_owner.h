#pragma once

#include "tv/platform/udp_socket.h"

namespace tv::platform {

// Whether the process that owns the local UDP socket at `sender` (the source of a datagram that
// `receiver`, a socket of this process on the loopback address, got) runs as LocalSystem
// (S-1-5-18). False when no owner can be found. Windows: the owner pid from the system's UDP
// table, then that process's token user. Simulated machine: the sender's socket looked up by
// its address (the kernel's socket diagnostics, for a socket connected to `receiver` too), and
// its inode searched for only among the descriptors of the processes in the machine's process
// table; the one holding it must be recorded with the account SYSTEM. A process the machine did
// not start has no account here, so its datagrams are never taken for LocalSystem's. Cheap
// enough to run for every datagram of a flood.
bool UdpPortOwnerIsLocalSystem(const UdpEndpoint& sender, const UdpEndpoint& receiver);

}  // namespace tv::platform
