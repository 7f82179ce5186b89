#pragma once

// Starting and ending the per-session programs from the service (LocalSystem, session 0).

#include <cstdint>
#include <string_view>

namespace tv::service {

inline constexpr std::string_view kWardenImage = "TvWarden2.exe";
inline constexpr std::string_view kSignalImage = "TvSignal2.exe";

// StartProgramInSession's result when nothing was started (no user token, no program).
inline constexpr uint32_t kStartFailed = 13;
// The stop operations' result when the processes cannot be listed (ERROR_GEN_FAILURE: the
// platform does not pass the system's own code on).
inline constexpr uint32_t kProcessListFailed = 31;

// Starts `image` from the service's own folder in `session` as the session's user: 0, or
// kStartFailed.
uint32_t StartProgramInSession(std::string_view image, uint32_t session);

// Ends the process with exit code 0 from outside and waits for its end: 1 when it was running
// and has ended, else 0.
int EndProcessRemotely(uint32_t processId);

// Ends the first process of that image name (ignoring case) in `session` (0: any session) that
// can be opened: 0, or kProcessListFailed.
uint32_t StopWardenInSession(uint32_t session);
uint32_t StopSignalInSession(uint32_t session);

}  // namespace tv::service
