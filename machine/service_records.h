#pragma once

// The installed services of the simulated machine: $TV_MACHINE/services/<name lower-cased>/
// with `config` and `status` records ("name=value" lines), `reports` (one line per status
// report: state, checkpoint, exit code), the marker `deleted` of a service marked for deletion,
// and the dispatcher's control socket `control` while the service runs. Changes are made under
// the machine lock "services". Internal to the posix backend and tvmachine.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::machine {

// SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START and SERVICE_ERROR_NORMAL.
inline constexpr uint32_t kOwnProcessService = 0x10;
inline constexpr uint32_t kAutoStart = 2;
inline constexpr uint32_t kNormalErrorControl = 1;

// What CreateServiceW registered.
struct ServiceConfigRecord {
    std::string name;
    std::string displayName;
    uint32_t serviceType = kOwnProcessService;
    uint32_t startType = kAutoStart;
    uint32_t errorControl = kNormalErrorControl;
    std::string imagePath;
};

// The service states, with their Win32 values (SERVICE_STOPPED ...).
enum class ServiceRunState : uint32_t {
    Stopped = 1,
    StartPending = 2,
    StopPending = 3,
    Running = 4,
    ContinuePending = 5,
    PausePending = 6,
    Paused = 7,
};

// SERVICE_STATUS as the service last reported it.
struct ServiceStatusRecord {
    uint32_t serviceType = 0;
    ServiceRunState currentState = ServiceRunState::Stopped;
    uint32_t controlsAccepted = 0;
    uint32_t win32ExitCode = 0;
    uint32_t serviceSpecificExitCode = 0;
    uint32_t checkPoint = 0;
    uint32_t waitHint = 0;
};

// The folder of a service; nothing for a name that cannot be a service's (empty, or with "/",
// "\", or "." / ".." as a whole).
std::optional<std::string> ServiceDir(std::string_view name);

std::optional<ServiceConfigRecord> ReadServiceConfig(std::string_view name);
bool WriteServiceConfig(const ServiceConfigRecord& config);
std::vector<ServiceConfigRecord> ListServiceConfigs();

// The last reported status and the process that runs the service (0: none).
struct ServiceRuntime {
    ServiceStatusRecord status;
    uint32_t pid = 0;
    uint32_t dispatcher = 0;  // the pid whose dispatcher took the service's controls
};

std::optional<ServiceRuntime> ReadServiceRuntime(std::string_view name);
bool WriteServiceRuntime(std::string_view name, const ServiceRuntime& runtime);

// The status as the manager reports it: a service whose process has ended without reporting
// STOPPED is STOPPED with ERROR_PROCESS_ABORTED. A service marked for deletion goes once it is
// stopped (then nothing). The caller holds the machine lock "services".
std::optional<ServiceStatusRecord> CurrentServiceStatus(std::string_view name);

void AppendServiceReport(std::string_view name, const ServiceStatusRecord& status);

// Removes the service's folder when it is marked for deletion and stopped.
void RemoveIfDeleted(std::string_view name, const ServiceStatusRecord& status);

bool IsMarkedForDeletion(std::string_view name);

// "STOPPED", "START_PENDING", ...
std::string_view ServiceStateName(ServiceRunState state);

}  // namespace tv::machine
