#include "tv/platform/workstation.h"

#include <string>

#include "machine/machine.h"
#include "machine/machine_journal.h"
#include "machine/machine_lock.h"
#include "machine/machine_sessions.h"
#include "machine/notice_delivery.h"
#include "machine/workstation_actions.h"
#include "tv/platform/session_notices.h"
#include "tv/platform/session_self.h"

namespace tv::platform {
namespace {

// Changes the session as Windows would and sends its notice, under the machine's sessions lock
// like every other session change, so that listeners see the changes in one order.
void ChangeSession(uint32_t id, SessionChange change) {
    machine::MachineLock lock("sessions");
    auto session = machine::ReadSession(id);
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
        session->state = machine::ConnectState::Connected;
        session->locked = false;
    }
    if (machine::WriteSession(*session)) {
        machine::DeliverSessionNotice(uint32_t(change), id);
    }
}

bool Request(SessionChange change, const char* action) {
    const uint32_t session = CurrentSessionId();
    if (!machine::AppendJournalRecord(machine::kWorkstationActionsFile, session, {action})) {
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
