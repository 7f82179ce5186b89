#include "machine_lock_posix.h"
#include "machine_posix.h"
#include "service_records_posix.h"
#include "tv/platform/service_manager.h"
#include "verbs.h"

namespace tv::tvmachine {
namespace {

namespace posix = platform::posix;

// name, state, checkpoint, Windows exit code, process id (0: none).
void PrintStatus(const platform::ServiceConfig& config) {
    posix::MachineLock lock("services");
    auto status = posix::CurrentServiceStatus(config.name);
    auto runtime = posix::ReadServiceRuntime(config.name);
    if (!status || !runtime) {
        return;
    }
    std::printf("%s\t%s\t%u\t%u\t%u\n", config.name.c_str(),
                std::string(posix::ServiceStateName(status->currentState)).c_str(),
                status->checkPoint, status->win32ExitCode, runtime->pid);
}

// Starts or stops the service through the service manager, as a program of the machine would.
int Control(std::string_view name, bool start) {
    uint32_t error = 0;
    auto manager = platform::ServiceHandle::OpenManager(platform::kScManagerConnect, error);
    auto service =
        manager ? platform::ServiceHandle::Open(
                      *manager, name, platform::kServiceStart | platform::kServiceStop, error)
                : std::nullopt;
    platform::ServiceStatus status;
    if (!service || !(start ? service->Start(error)
                            : service->Control(platform::kServiceControlStop, status, error))) {
        return Fail(std::string(start ? "start" : "stop") + " failed: error " +
                    std::to_string(error));
    }
    return 0;
}

}  // namespace

int ServiceVerb(const Args& args) {
    if (args.size() == 1 && args[0] == "list") {
        for (const auto& config : posix::ListServiceConfigs()) {
            PrintStatus(config);
        }
        return 0;
    }
    if (args.size() != 2) {
        PrintUsage(stderr);
        return 2;
    }
    auto config = posix::ReadServiceConfig(args[1]);
    if (!config) {
        return Fail("no service " + std::string(args[1]));
    }
    if (args[0] == "status") {
        PrintStatus(*config);
        std::printf("image\t%s\n", config->imagePath.c_str());
        return 0;
    }
    if (args[0] == "reports") {
        auto text = posix::ReadMachineFile(*posix::ServiceDir(config->name) + "/reports");
        std::fputs(text.value_or("").c_str(), stdout);
        return 0;
    }
    if (args[0] == "start" || args[0] == "stop") {
        return Control(config->name, args[0] == "start");
    }
    PrintUsage(stderr);
    return 2;
}

int CleanBootVerb(const Args& args) {
    if (args.empty()) {
        std::printf("%s\n", posix::MachineProperty("clean_boot").value_or("0").c_str());
        return 0;
    }
    auto mode = ParseNumber(args[0]);
    if (args.size() != 1 || !mode || *mode > 2) {
        return Fail("clean boot mode must be 0, 1 or 2");
    }
    return posix::WriteMachineFile(posix::MachinePath("machine/clean_boot"),
                                   std::to_string(*mode) + "\n")
               ? 0
               : Fail("cannot write the clean boot mode");
}

}  // namespace tv::tvmachine
