#pragma once

#include <cstdint>

namespace tv::service {

// A session counts as remote-desktop when its WinStation name begins with "rdp-tcp#" ignoring
// case (the system writes RDP-Tcp#N). A failed query counts as not remote-desktop.
bool IsRemoteDesktopSession(uint32_t session);

}  // namespace tv::service
