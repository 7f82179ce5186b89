/*
 * Casts the code to the platform's session-change enumeration and answers true only for the two
 * disconnects, log-off and lock.
 */
#include "core/session/session_end.h"

#include "tv/platform/session_notices.h"

namespace tv {

bool EndsOnSessionChange(uint32_t code) {
    using platform::SessionChange;
    const auto change = SessionChange(code);
    return change == SessionChange::ConsoleDisconnect ||
           change == SessionChange::RemoteDisconnect || change == SessionChange::SessionLogoff ||
           change == SessionChange::SessionLock;
}

}  // namespace tv
