#include "tv/platform/workstation.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "machine_lock_posix.h"
#include "machine_posix.h"
#include "machine_sessions_posix.h"
#include "session_notices_posix.h"
#include "tv/platform/clock.h"
#include "tv/platform/session_self.h"
#include "unique_fd.h"
#include "workstation_actions_posix.h"

namespace tv::platform {
namespace {

bool RecordAction(uint32_t session, const char* action) {
    posix::UniqueFd fd(::open(posix::MachinePath(posix::kWorkstationActionsFile).c_str(),
                              O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (!fd.valid() || ::flock(fd.get(), LOCK_EX) != 0) {
        return false;
    }
    const std::string line =
        std::to_string(UnixTimeSeconds()) + "\t" + std::to_string(session) + "\t" + action + "\n";
    const bool written = ::write(fd.get(), line.data(), line.size()) == ssize_t(line.size());
    ::flock(fd.get(), LOCK_UN);
    return written;
}

// Changes the session as Windows would and sends its notice, under the machine's sessions lock
// like every other session change, so that listeners see the changes in one order.
void ChangeSession(uint32_t id, SessionChange change) {
    posix::MachineLock lock("sessions");
    auto session = posix::ReadSession(id);
    if (!session) {
        return;
    }
    if (change == SessionChange::SessionLock) {
        if (session->locked) {
            return;
        }
        session->locked = true;
    } else {
        if (session->user.empty()) {
            return;
        }
        session->user.clear();
        session->state = SessionState::Connected;
        session->locked = false;
    }
    if (posix::WriteSession(*session)) {
        posix::DeliverSessionNotice({change, id});
    }
}

bool Request(SessionChange change, const char* action) {
    const uint32_t session = CurrentSessionId();
    if (!RecordAction(session, action)) {
        return false;
    }
    ChangeSession(session, change);
    return true;
}

}  // namespace

bool LockWorkStation() {
    return Request(SessionChange::SessionLock, "lock");
}

bool LogOffSession() {
    return Request(SessionChange::SessionLogoff, "logoff");
}

}  // namespace tv::platform
