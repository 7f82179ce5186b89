#pragma once

// The installed services of the simulated machine: $TV_MACHINE/services/<name lower-cased>/
// with `config` and `status` records ("name=value" lines), `reports` (one line per status
// report: state, checkpoint, exit code), the marker `deleted` of a service marked for deletion,
// and the dispatcher's control socket `control` while the service runs. Changes are made under
// the machine lock "services". Internal to the posix backend and tvmachine.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tv/platform/service_manager.h"

namespace tv::platform::posix {

// The folder of a service; nothing for a name that cannot be a service's (empty, or with "/",
// "\", or "." / ".." as a whole).
std::optional<std::string> ServiceDir(std::string_view name);

std::optional<ServiceConfig> ReadServiceConfig(std::string_view name);
bool WriteServiceConfig(const ServiceConfig& config);
std::vector<ServiceConfig> ListServiceConfigs();

// The last reported status and the process that runs the service (0: none).
struct ServiceRuntime {
    ServiceStatus status;
    uint32_t pid = 0;
    uint32_t dispatcher = 0;  // the pid whose dispatcher took the service's controls
};

std::optional<ServiceRuntime> ReadServiceRuntime(std::string_view name);
bool WriteServiceRuntime(std::string_view name, const ServiceRuntime& runtime);

// The status as the manager reports it: a service whose process has ended without reporting
// STOPPED is STOPPED with ERROR_PROCESS_ABORTED. A service marked for deletion goes once it is
// stopped (then nothing). The caller holds the machine lock "services".
std::optional<ServiceStatus> CurrentServiceStatus(std::string_view name);

void AppendServiceReport(std::string_view name, const ServiceStatus& status);

// Removes the service's folder when it is marked for deletion and stopped.
void RemoveIfDeleted(std::string_view name, const ServiceStatus& status);

bool IsMarkedForDeletion(std::string_view name);

// "STOPPED", "START_PENDING", ...
std::string_view ServiceStateName(ServiceState state);

}  // namespace tv::platform::posix
