#pragma once

// The owner of the intake until the service framework takes that role: starts Windows Sockets
// (server mode only), the intake thread and the job thread, and ends them when asked.

#include <optional>
#include <string>
#include <vector>

#include "service/session_binding_job.h"
#include "service/stop_signal.h"

namespace tv::service {

// Runs the intake and the binding jobs until `stop` is set: the folder watcher when the system
// runs in safe mode without networking, else the UDP server. Returns 0.
int RunIntake(const BindingTimings& timings, const StopSignal& stop);

// "-console [--passes N] [--pass-pause-ms MS] [--signal-pause-ms MS]": the console switch with
// the job's timings (shortened by tests). Nothing for any other command line.
std::optional<BindingTimings> ParseConsoleCommandLine(const std::vector<std::string>& args);

}  // namespace tv::service
