/*
 * Decides whether a session is a remote-desktop one from its WinStation name's prefix.
 */
#include "service/remote_desktop_session.h"

#include "base/ascii_text.h"
#include "tv/platform/sessions.h"

namespace tv::service {

bool IsRemoteDesktopSession(uint32_t session) {
    auto name = platform::SessionWinStationName(session);
    return name && StartsWithIgnoringCase(*name, "rdp-tcp#");
}

}  // namespace tv::service
