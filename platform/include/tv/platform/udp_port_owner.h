#pragma once

#include "tv/platform/udp_socket.h"

namespace tv::platform {

// Whether the process that owns the local UDP socket at `endpoint` (the sender of a datagram
// received on the loopback address) runs as LocalSystem (S-1-5-18). False when no owner can be
// found. Windows: the owner pid from the system's UDP table, then that process's token user.
// Simulated machine: the socket's owner from /proc (inode -> /proc/PID/fd), or its nearest
// ancestor in the machine's process table (a child inherits its parent's token), recorded with
// the account SYSTEM.
bool UdpPortOwnerIsLocalSystem(const UdpEndpoint& endpoint);

}  // namespace tv::platform
