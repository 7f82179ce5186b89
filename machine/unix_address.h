#pragma once

// The address of an AF_UNIX socket file of the machine.

#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <string>

namespace tv::machine {

// False when the path does not fit: the kernel would cut it and reach another file.
inline bool FillUnixAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace tv::machine
