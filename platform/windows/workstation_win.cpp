/*
 * Thin wrappers that lock the workstation or log off the session, and report whether the system
 * accepted the request.
 */
#include "tv/platform/workstation.h"

#include <windows.h>

namespace tv::platform {

bool LockWorkStation() {
    return ::LockWorkStation() != FALSE;
}

bool LogOffSession() {
    // EWX_FORCE ends applications without asking them, and EWX_FORCEIFHUNG also ends hung ones. A
    // true result means only that the logoff was started.
    return ::ExitWindowsEx(EWX_LOGOFF | EWX_FORCE | EWX_FORCEIFHUNG, 0) != FALSE;
}

}  // namespace tv::platform
