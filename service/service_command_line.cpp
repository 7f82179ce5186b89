/*
 * Carries out the service program's command line: install, remove, start, stop, or run as the
 * service under the dispatcher. Each command opens the service manager and the service by name
 * through the platform's service handles and prints its outcome. Start and stop send their request
 * and then poll the status once a second until it leaves the pending state; install also starts
 * the service right after creating it.
 */
#include "service/service_command_line.h"

#include <cstdio>

#include "base/ascii_text.h"
#include "tv/platform/clock.h"
#include "tv/platform/paths.h"
#include "tv/platform/service_manager.h"

namespace tv::service {
namespace {

using platform::ServiceHandle;
using platform::ServiceState;
using platform::ServiceStatus;

constexpr uint32_t kStatusPollMs = 1000;
// The image path's buffer, in UTF-16 units with the terminator.
constexpr size_t kImagePathChars = 260;
// Answers of the two status queries when the manager cannot be opened: access denied gives
// kAccessRefused, any other failure kOpenFailed, both distinct from 0 and 1.
constexpr uint16_t kAccessRefused = 0xFFFE;
constexpr uint16_t kOpenFailed = 0xFFFF;
constexpr uint32_t kStopRights =
    platform::kDelete | platform::kServiceStop | platform::kServiceQueryStatus;

void Print(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}

// Continuation bytes (10xxxxxx) count nothing, a lead byte of 0xF0 or above counts a surrogate
// pair, any other byte one unit: "é" (C3 A9) is 1 unit, a four-byte character 2.
size_t Utf16Units(std::string_view utf8) {
    size_t units = 0;
    for (const char c : utf8) {
        const auto byte = uint8_t(c);
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

std::optional<ServiceHandle> OpenManager(uint32_t access) {
    uint32_t error = 0;
    return ServiceHandle::OpenManager(access, error);
}

std::optional<ServiceHandle> OpenService(const ServiceHandle& manager, uint32_t access) {
    uint32_t error = 0;
    return ServiceHandle::Open(manager, kServiceName, access, error);
}

enum class StopOutcome { Refused, Stopped, NotStopped };

// Sends STOP and, when it is accepted, waits while the service is STOP_PENDING.
StopOutcome StopAndWait(ServiceHandle& service) {
    ServiceStatus status;
    uint32_t error = 0;
    if (!service.Control(platform::kServiceControlStop, status, error)) {
        return StopOutcome::Refused;
    }
    // The first status read comes a second after the stop is sent; a failed query ends the wait
    // with whatever status was last held.
    do {
        platform::SleepMs(kStatusPollMs);
    } while (service.QueryStatus(status, error) &&
             status.currentState == ServiceState::StopPending);
    return status.currentState == ServiceState::Stopped ? StopOutcome::Stopped
                                                        : StopOutcome::NotStopped;
}

void Install() {
    const std::string path = platform::OwnExecutablePath();
    // The quotes keep a path with spaces as one argument, and -svc makes the manager's start run
    // RunAsService.
    const std::string image = "\"" + path + "\" -svc";
    // A path that does not fit the image path's buffer installs nothing rather than a cut one.
    if (path.empty() || Utf16Units(image) + 1 > kImagePathChars) {
        Print("Tolvane2 service failed to install \n");
        return;
    }
    {
        auto manager = OpenManager(platform::kScManagerConnect | platform::kScManagerCreateService);
        platform::ServiceConfig config;
        config.name = std::string(kServiceName);
        config.displayName = std::string(kServiceName);
        config.imagePath = image;
        uint32_t error = 0;
        if (!manager ||
            !ServiceHandle::Create(*manager, config, platform::kServiceQueryStatus, error)) {
            Print("Tolvane2 service failed to install \n");
            return;
        }
    }
    Print("Tolvane2 service is installed\n");
    // The result names the failing step: -1 manager, -2 service, -3 start, -4 not Running after
    // the start-pending wait.
    const int32_t started = StartInstalledService();
    if (started == 0) {
        Print("Tolvane2 service is run\n");
    } else {
        std::printf("Tolvane2 service failed to run : %d\n", int(started));
        std::fflush(stdout);
    }
}

void Remove() {
    int code = 0;
    auto manager = OpenManager(platform::kScManagerConnect);
    if (!manager) {
        code = -1;
    } else if (auto service = OpenService(*manager, kStopRights); !service) {
        code = -2;
    } else {
        if (StopAndWait(*service) == StopOutcome::NotStopped) {
            code = -3;
        }
        uint32_t error = 0;
        if (!service->Delete(error)) {
            code = -4;
        }
    }
    Print(code == 0 ? "Tolvane2 service is removed\n" : "Tolvane2 service was not removed\n");
}

void Start() {
    if (IsServiceInstalled() == 0) {
        Print("Tolvane2 service is not installed\n");
    } else if (IsServiceRunning() == 1) {
        Print("Tolvane2 service is already running\n");
    } else if (StartInstalledService() == 0) {
        Print("Tolvane2 service is run\n");
    } else {
        Print("Tolvane2 service failed to run\n");
    }
}

void Stop() {
    if (IsServiceInstalled() == 0) {
        Print("Tolvane2 service is not installed\n");
        return;
    }
    if (IsServiceRunning() == 0) {
        Print("Tolvane2 service is not running\n");
        return;
    }
    auto manager = OpenManager(platform::kScManagerConnect);
    auto service = manager ? OpenService(*manager, kStopRights) : std::nullopt;
    if (!service || StopAndWait(*service) == StopOutcome::NotStopped) {
        Print("Tolvane2 service failed to stop\n");
        return;
    }
    Print("Tolvane2 service is stopped\n");
}

void RunAsService(const ServiceTimings& timings) {
    Print("svc\n");
    // The object lives on this frame for the whole dispatcher run; the global pointer is cleared
    // before the object is destroyed at the function's end.
    CSampleService service(timings);
    SetServiceInstance(&service);
    uint32_t error = 0;
    // Started from a console this fails at once; its result is not needed.
    platform::RunServiceDispatcher(kServiceName, ServiceEntry, error);
    SetServiceInstance(nullptr);
}

}  // namespace

int32_t StartInstalledService() {
    auto manager = OpenManager(platform::kScManagerConnect);
    if (!manager) {
        return -1;
    }
    auto service = OpenService(*manager, platform::kServiceAllAccess);
    if (!service) {
        return -2;
    }
    uint32_t error = 0;
    if (!service->Start(error)) {
        std::printf("StartService error %x\n", unsigned(error));
        std::fflush(stdout);
        return -3;
    }
    ServiceStatus status;
    // A failing query stops the polling and keeps the last state read, state 0 when none was read,
    // and only Running gives 0.
    status.currentState = ServiceState(0);
    ServiceStatus read;
    do {
        platform::SleepMs(kStatusPollMs);
        if (!service->QueryStatus(read, error)) {
            break;
        }
        status = read;
    } while (status.currentState == ServiceState::StartPending);
    return status.currentState == ServiceState::Running ? 0 : -4;
}

uint16_t IsServiceInstalled() {
    uint32_t error = 0;
    // This check asks for full manager access, so a caller without it gets kAccessRefused where
    // the running check, which only connects, can get an answer.
    auto manager = ServiceHandle::OpenManager(platform::kScManagerAllAccess, error);
    if (!manager) {
        return error == platform::kErrorAccessDenied ? kAccessRefused : kOpenFailed;
    }
    return OpenService(*manager, platform::kServiceAllAccess) ? 1 : 0;
}

uint16_t IsServiceRunning() {
    uint32_t error = 0;
    auto manager = ServiceHandle::OpenManager(platform::kScManagerConnect, error);
    if (!manager) {
        return error == platform::kErrorAccessDenied ? kAccessRefused : kOpenFailed;
    }
    auto service = OpenService(*manager, platform::kServiceQueryStatus);
    ServiceStatus status;
    if (!service || !service->QueryStatus(status, error)) {
        return kOpenFailed;
    }
    // StopPending counts as not running, so start and stop treat a service that is stopping as
    // stopped.
    return status.currentState == ServiceState::Stopped ||
                   status.currentState == ServiceState::StopPending
               ? 0
               : 1;
}

int RunServiceCommandLine(const std::vector<std::string>& args, const ServiceTimings& timings) {
    // Without a leading "-" or "/" only the usage is printed; an unknown word after the sign does
    // nothing and also returns 0.
    if (args.empty() || args[0].empty() || (args[0][0] != '-' && args[0][0] != '/')) {
        Print("Command Line Parameters\n");
        Print(" -install  to install Tolvane2 service.\n");
        Print(" -remove   to remove Tolvane2 service.\n");
        return 0;
    }
    const std::string_view word = std::string_view(args[0]).substr(1);
    if (EqualIgnoringCase(word, "install")) {
        Install();
    } else if (EqualIgnoringCase(word, "remove")) {
        Remove();
    } else if (EqualIgnoringCase(word, "start")) {
        Start();
    } else if (EqualIgnoringCase(word, "stop")) {
        Stop();
    } else if (EqualIgnoringCase(word, "svc")) {
        RunAsService(timings);
    }
    return 0;
}

}  // namespace tv::service
