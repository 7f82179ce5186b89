#pragma once

namespace tv::platform {

// Locks the workstation of the calling process's session (LockWorkStation). The lock happens
// asynchronously; the session then receives its lock notice. False when the request failed.
//
// Simulated machine: each call is recorded as a line of $TV_MACHINE/actions and locks the
// session, which sends the lock notice when it was not locked yet.
bool LockWorkStation();

// Logs the session's user off, closing programs without asking and also when they hang
// (ExitWindowsEx with EWX_LOGOFF | EWX_FORCE | EWX_FORCEIFHUNG, reason 0). The session then
// receives its log-off notice. Simulated machine: recorded like a lock, then the log-off.
bool LogOffSession();

}  // namespace tv::platform
