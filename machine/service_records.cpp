/*
 * Keeps the records of the machine's installed services on disk. ServiceDir maps each name to its
 * folder. The config and status files are name=value records, read with ParseRecord and written
 * with FormatRecord, and missing fields fall back to defaults. CurrentServiceStatus adds the
 * manager's view on top of the stored status: it checks whether the recorded process is still
 * running, rewrites a dead service as stopped and appends a report line. It then removes the
 * folder of a stopped service that is marked for deletion.
 */
#include "machine/service_records.h"

#include <filesystem>
#include <fstream>

#include "base/ascii_text.h"
#include "machine/machine.h"
#include "machine/machine_record.h"
#include "machine/machine_sessions.h"
#include "machine/process_table.h"

namespace tv::machine {
namespace {

// ERROR_PROCESS_ABORTED: the service's process ended without reporting SERVICE_STOPPED.
constexpr uint32_t kErrorProcessAborted = 1067;

// Numbers are stored as decimal text, so kOwnProcessService (0x10) is written as "16".
std::string Field(uint32_t value) {
    return std::to_string(value);
}

}  // namespace

std::optional<std::string> ServiceDir(std::string_view name) {
    // Rejecting separators and whole "." or ".." keeps each service one folder below "services".
    // For example, ".." would name the machine folder itself, and "a/b" would name another
    // service's subfolder.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\\") != std::string_view::npos) {
        return std::nullopt;
    }
    // Lower-casing makes "Spooler" and "spooler" the same service.
    return MachinePath("services/" + LowerAscii(name));
}

std::optional<ServiceConfigRecord> ReadServiceConfig(std::string_view name) {
    auto dir = ServiceDir(name);
    if (!dir) {
        return std::nullopt;
    }
    // A service without a readable config file gives nothing, not a default record.
    auto text = ReadMachineFile(*dir + "/config");
    if (!text) {
        return std::nullopt;
    }
    const MachineRecord record = ParseRecord(*text);
    ServiceConfigRecord config;
    // A key that is absent reads as an empty string.
    auto field = [&](std::string_view key) {
        auto it = record.find(key);
        return it == record.end() ? std::string() : it->second;
    };
    config.name = field("name");
    config.displayName = field("display");
    config.imagePath = field("image");
    // Each number passes the same default that ServiceConfigRecord uses, so a record missing
    // "type", "start" or "error" reads like a fresh struct.
    config.serviceType = RecordNumber(record, "type", kOwnProcessService);
    config.startType = RecordNumber(record, "start", kAutoStart);
    config.errorControl = RecordNumber(record, "error", kNormalErrorControl);
    return config;
}

bool WriteServiceConfig(const ServiceConfigRecord& config) {
    auto dir = ServiceDir(config.name);
    if (!dir) {
        return false;
    }
    const MachineRecord record{{"name", config.name},
                               {"display", config.displayName},
                               {"image", config.imagePath},
                               {"type", Field(config.serviceType)},
                               {"start", Field(config.startType)},
                               {"error", Field(config.errorControl)}};
    return WriteMachineFile(*dir + "/config", FormatRecord(record));
}

std::vector<ServiceConfigRecord> ListServiceConfigs() {
    std::vector<ServiceConfigRecord> configs;
    std::error_code ec;
    // With the error_code overload, a missing "services" folder gives an empty list instead of
    // throwing. Folders without a readable config are skipped, and a folder's lower-case name
    // leads ReadServiceConfig back to that same folder.
    for (const auto& entry : std::filesystem::directory_iterator(MachinePath("services"), ec)) {
        if (auto config = ReadServiceConfig(entry.path().filename().string())) {
            configs.push_back(std::move(*config));
        }
    }
    return configs;
}

std::optional<ServiceRuntime> ReadServiceRuntime(std::string_view name) {
    auto dir = ServiceDir(name);
    if (!dir) {
        return std::nullopt;
    }
    auto text = ReadMachineFile(*dir + "/status");
    if (!text) {
        return std::nullopt;
    }
    const MachineRecord record = ParseRecord(*text);
    ServiceRuntime runtime;
    ServiceStatusRecord& status = runtime.status;
    status.serviceType = RecordNumber(record, "type", kOwnProcessService);
    // The stored number is cast without checking it against the enum's values. ServiceStateName
    // shows such a value as "UNKNOWN".
    status.currentState =
        ServiceRunState(RecordNumber(record, "state", uint32_t(ServiceRunState::Stopped)));
    // Missing fields read as 0, apart from the state, which reads as Stopped (1).
    status.controlsAccepted = RecordNumber(record, "accepted", 0);
    status.win32ExitCode = RecordNumber(record, "exit", 0);
    status.serviceSpecificExitCode = RecordNumber(record, "specific", 0);
    status.checkPoint = RecordNumber(record, "checkpoint", 0);
    status.waitHint = RecordNumber(record, "waithint", 0);
    runtime.pid = RecordNumber(record, "pid", 0);
    runtime.dispatcher = RecordNumber(record, "dispatcher", 0);
    return runtime;
}

bool WriteServiceRuntime(std::string_view name, const ServiceRuntime& runtime) {
    auto dir = ServiceDir(name);
    if (!dir) {
        return false;
    }
    const ServiceStatusRecord& status = runtime.status;
    const MachineRecord record{{"type", Field(status.serviceType)},
                               {"state", Field(uint32_t(status.currentState))},
                               {"accepted", Field(status.controlsAccepted)},
                               {"exit", Field(status.win32ExitCode)},
                               {"specific", Field(status.serviceSpecificExitCode)},
                               {"checkpoint", Field(status.checkPoint)},
                               {"waithint", Field(status.waitHint)},
                               {"pid", Field(runtime.pid)},
                               {"dispatcher", Field(runtime.dispatcher)}};
    return WriteMachineFile(*dir + "/status", FormatRecord(record));
}

std::optional<ServiceStatusRecord> CurrentServiceStatus(std::string_view name) {
    auto runtime = ReadServiceRuntime(name);
    if (!runtime) {
        return std::nullopt;
    }
    ServiceStatusRecord& status = runtime->status;
    // A stopped service is never checked against its process, so its pid may be 0.
    if (status.currentState != ServiceRunState::Stopped) {
        auto process = ReadProcessRecord(runtime->pid);
        if (!process || LivenessOf(*process) != ProcessLiveness::Running) {
            // The fields in order are: the same type, STOPPED, no controls accepted, exit 1067, no
            // specific code, checkpoint 0, wait hint 0.
            status = ServiceStatusRecord{
                status.serviceType, ServiceRunState::Stopped, 0, kErrorProcessAborted, 0, 0, 0};
            // Clearing the pid and storing the record means the next call finds the service
            // stopped, so it neither checks again nor reports the abort twice.
            runtime->pid = 0;
            runtime->dispatcher = 0;
            WriteServiceRuntime(name, *runtime);
            AppendServiceReport(name, status);
        }
    }
    // This runs after the liveness check, so a service that was just found dead and is marked for
    // deletion is removed in the same call.
    RemoveIfDeleted(name, status);
    return status;
}

void AppendServiceReport(std::string_view name, const ServiceStatusRecord& status) {
    auto dir = ServiceDir(name);
    if (!dir) {
        return;
    }
    // Each report is appended as one tab-separated line, for example "STOPPED\t0\t1067" for an
    // aborted process. If the file cannot be opened, the stream writes nothing.
    std::ofstream out(*dir + "/reports", std::ios::app);
    out << ServiceStateName(status.currentState) << '\t' << status.checkPoint << '\t'
        << status.win32ExitCode << '\n';
}

bool IsMarkedForDeletion(std::string_view name) {
    auto dir = ServiceDir(name);
    std::error_code ec;
    // A name that ServiceDir rejects is never marked. A filesystem error reads as "not marked".
    return dir && std::filesystem::exists(*dir + "/deleted", ec);
}

void RemoveIfDeleted(std::string_view name, const ServiceStatusRecord& status) {
    if (status.currentState == ServiceRunState::Stopped && IsMarkedForDeletion(name)) {
        std::error_code ec;
        // The optional is present here because IsMarkedForDeletion is true only for a name that
        // ServiceDir accepts.
        std::filesystem::remove_all(*ServiceDir(name), ec);
    }
}

// Gives the Win32 state names without their SERVICE_ prefix, and "UNKNOWN" for a value outside the
// enum.
std::string_view ServiceStateName(ServiceRunState state) {
    switch (state) {
        case ServiceRunState::Stopped:
            return "STOPPED";
        case ServiceRunState::StartPending:
            return "START_PENDING";
        case ServiceRunState::StopPending:
            return "STOP_PENDING";
        case ServiceRunState::Running:
            return "RUNNING";
        case ServiceRunState::ContinuePending:
            return "CONTINUE_PENDING";
        case ServiceRunState::PausePending:
            return "PAUSE_PENDING";
        case ServiceRunState::Paused:
            return "PAUSED";
    }
    return "UNKNOWN";
}

}  // namespace tv::machine
