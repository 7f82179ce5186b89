/*
 * Looks up the session id of this process; 0 stays if the lookup fails.
 */
#include "tv/platform/session_self.h"

#include <windows.h>

namespace tv::platform {

uint32_t CurrentSessionId() {
    DWORD session = 0;
    ::ProcessIdToSessionId(::GetCurrentProcessId(), &session);
    return session;
}

}  // namespace tv::platform
