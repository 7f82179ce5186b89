#pragma once

// Lock and log-off requests on the simulated machine: every request is appended to
// $TV_MACHINE/actions as one line "<unix seconds>\t<session>\t<lock|logoff>" (under flock), so
// that tests and `tvmachine actions` see each call. Internal to the posix backend and tvmachine.

namespace tv::machine {

inline constexpr char kWorkstationActionsFile[] = "actions";

}  // namespace tv::machine
