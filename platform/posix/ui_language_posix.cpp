#include "tv/platform/ui_language.h"

#include "machine_sessions_posix.h"
#include "tv/platform/session_self.h"

namespace tv::platform {

uint16_t UserDefaultUiLanguage() {
    auto session = posix::ReadSession(CurrentSessionId());
    if (!session || session->user.empty()) {
        return posix::kDefaultUiLanguage;
    }
    auto user = posix::ReadUser(session->user);
    return user ? user->uiLanguage : posix::kDefaultUiLanguage;
}

}  // namespace tv::platform
