/*
 * Implements the service and cleanboot verbs. Status output is read from the machine's service
 * records under the "services" machine lock. Start, stop and numbered controls go through the
 * platform service manager calls, the way a program on the machine would make them. Output lines
 * are tab-separated.
 */
#include "machine/machine.h"
#include "machine/machine_lock.h"
#include "machine/service_records.h"
#include "tv/platform/service_manager.h"
#include "verbs.h"

namespace tv::tvmachine {
namespace {

// name, state, checkpoint, Windows exit code, process id (0: none).
void PrintStatus(const machine::ServiceConfigRecord& config) {
    // The lock keeps the status and runtime reads consistent with each other. If either record is
    // missing, the service prints nothing, so list simply skips it.
    machine::MachineLock lock("services");
    auto status = machine::CurrentServiceStatus(config.name);
    auto runtime = machine::ReadServiceRuntime(config.name);
    if (!status || !runtime) {
        return;
    }
    std::printf("%s\t%s\t%u\t%u\t%u\n", config.name.c_str(),
                std::string(machine::ServiceStateName(status->currentState)).c_str(),
                status->checkPoint, status->win32ExitCode, runtime->pid);
}

// What CreateServiceW registered and the controls the service accepts, one "name\tvalue" line
// each.
void PrintRegistration(const machine::ServiceConfigRecord& config) {
    // These lines come from the config alone and print without the lock. The lock below is a
    // separate hold from the one in PrintStatus.
    std::printf("image\t%s\n", config.imagePath.c_str());
    std::printf("display\t%s\n", config.displayName.c_str());
    std::printf("type\t%u\nstart\t%u\nerrorcontrol\t%u\n", config.serviceType, config.startType,
                config.errorControl);
    machine::MachineLock lock("services");
    if (auto status = machine::CurrentServiceStatus(config.name)) {
        // The accepted controls print as a hex bit mask, and only when a current status exists.
        std::printf("accepted\t0x%x\n", status->controlsAccepted);
    }
}

// Starts the service, or sends it a control, through the service manager as a program of the
// machine would; `what` names the request in the error line.
int Control(std::string_view name, std::optional<uint32_t> control, std::string_view what) {
    uint32_t error = 0;
    // error is filled by whichever call failed. If opening the manager fails, Open is never called
    // and the reported code is the manager's.
    auto manager = platform::ServiceHandle::OpenManager(platform::kScManagerConnect, error);
    auto service =
        manager ? platform::ServiceHandle::Open(*manager, name, platform::kServiceAllAccess, error)
                : std::nullopt;
    platform::ServiceStatus status;
    if (!service ||
        !(control ? service->Control(*control, status, error) : service->Start(error))) {
        return Fail(std::string(what) + " failed: error " + std::to_string(error));
    }
    return 0;
}

}  // namespace

int ServiceVerb(const Args& args) {
    if (args.size() == 1 && args[0] == "list") {
        for (const auto& config : machine::ListServiceConfigs()) {
            PrintStatus(config);
        }
        return 0;
    }
    // Accepted shapes are "list", "WORD NAME" and "control NAME CODE". An unknown WORD is only
    // rejected after the service lookup, so "service foo bogus" reports "no service bogus" rather
    // than usage.
    if (args.size() != 2 && !(args.size() == 3 && args[0] == "control")) {
        PrintUsage(stderr);
        return 2;
    }
    auto config = machine::ReadServiceConfig(args[1]);
    if (!config) {
        return Fail("no service " + std::string(args[1]));
    }
    if (args[0] == "status") {
        PrintStatus(*config);
        PrintRegistration(*config);
        return 0;
    }
    if (args[0] == "reports") {
        auto text = machine::ReadMachineFile(*machine::ServiceDir(config->name) + "/reports");
        // A missing reports file prints nothing and still succeeds.
        std::fputs(text.value_or("").c_str(), stdout);
        return 0;
    }
    if (args[0] == "start") {
        return Control(config->name, std::nullopt, "start");
    }
    if (args[0] == "stop") {
        return Control(config->name, platform::kServiceControlStop, "stop");
    }
    if (args[0] == "control") {
        // The number is passed to the service unchecked, as the control code.
        auto control = ParseNumber(args[2]);
        if (!control) {
            return Fail("a control is a number");
        }
        return Control(config->name, *control, "control");
    }
    PrintUsage(stderr);
    return 2;
}

int CleanBootVerb(const Args& args) {
    if (args.empty()) {
        // An unset mode reads as 0.
        std::printf("%s\n", machine::MachineProperty("clean_boot").value_or("0").c_str());
        return 0;
    }
    auto mode = ParseNumber(args[0]);
    // "cleanboot 3" and "cleanboot 1 x" both fail with exit 1 rather than usage. A good mode is
    // written as its decimal digit plus a line feed.
    if (args.size() != 1 || !mode || *mode > 2) {
        return Fail("clean boot mode must be 0, 1 or 2");
    }
    return machine::WriteMachineFile(machine::MachinePath("machine/clean_boot"),
                                     std::to_string(*mode) + "\n")
               ? 0
               : Fail("cannot write the clean boot mode");
}

}  // namespace tv::tvmachine
