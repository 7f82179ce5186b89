#pragma once

// tolvane2_service's command line: one switch after "-" or "/" (any case) installs, removes,
// starts or stops the service and prints one result line, or ("svc") runs the service under the
// service manager.

#include <cstdint>
#include <string>
#include <vector>

#include "service/sample_service.h"

namespace tv::service {

// `args` without the program name. Always 0.
int RunServiceCommandLine(const std::vector<std::string>& args, const ServiceTimings& timings);

// 0 started and running; -1 no manager; -2 no service; -3 the start request failed; -4 it did
// not reach RUNNING.
int32_t StartInstalledService();

// 1 registered, 0 not; 0xFFFE the manager refused access, 0xFFFF it cannot be opened.
uint16_t IsServiceInstalled();

// 1 in any state but STOPPED and STOP_PENDING, 0 in those; 0xFFFE / 0xFFFF when the manager
// cannot be opened (access refused / other), 0xFFFF when the service or its status cannot be.
uint16_t IsServiceRunning();

}  // namespace tv::service
