#pragma once

// The suite's processes on the simulated machine: $TV_MACHINE/processes/<linux pid>, written by
// the supervisor that `tvmachine run` leaves beside each program it starts, and
// $TV_MACHINE/exits/<linux pid> with the exit code that supervisor saw. Internal to the posix
// backend and tvmachine.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::machine {

struct ProcessRecord {
    uint32_t pid = 0;
    uint32_t session = 0;
    std::string image;        // as Windows names it: the file name, ".exe" added when missing
    std::string path;         // the file that runs
    std::string account;      // user name, or kSystemAccount for LocalSystem
    uint64_t startTicks = 0;  // /proc start time: tells a reused pid apart
    uint32_t supervisor = 0;
    std::optional<uint32_t> endExitCode;  // set by whoever ends the program from outside
};

// The image name the machine reports for a program file.
std::string MachineImageName(std::string_view path);

std::optional<ProcessRecord> ReadProcessRecord(uint32_t pid);
bool WriteProcessRecord(const ProcessRecord& record);
void RemoveProcessRecord(uint32_t pid);

// The records whose program still runs, by session and pid; entries whose process is gone
// (and whose supervisor will therefore never remove them) are deleted on the way.
std::vector<ProcessRecord> ListRunningProcesses();

enum class ProcessLiveness { Running, Exited, Gone };

// Running, exited but not yet reaped by its supervisor, or gone (also: pid reused).
ProcessLiveness LivenessOf(const ProcessRecord& record);

// Whether the record's supervisor still runs: it will record the program's end.
bool SupervisorAlive(const ProcessRecord& record);

// The /proc start time of a live pid.
std::optional<uint64_t> ProcessStartTicks(uint32_t pid);

bool WriteExitCode(const ProcessRecord& record, uint32_t exitCode);

// The exit code recorded for exactly this process (same pid and start time).
std::optional<uint32_t> ReadExitCode(const ProcessRecord& record);

// The exit code recorded for the last process of that id that the machine started.
std::optional<uint32_t> ReadLastExitCode(uint32_t pid);

// Whether process `caller` may end `target`: LocalSystem and callers outside the machine
// (test scripts, the host shell) may end any process, users only their own.
bool MayEnd(uint32_t caller, const ProcessRecord& target);

// Ends a program of the machine from outside on behalf of process `caller`: the supervisor
// records `exitCode` as its end, as Windows does for ExitProcess in a remote thread (0) or
// TerminateProcess (taskkill: 1). Waits until the program has ended.
enum class EndOutcome {
    Ended,       // was running, ended, and is gone
    CannotOpen,  // no such process, or the caller may not end it
    NotRunning,  // had already ended
    Failed,      // could not be made to end
};
EndOutcome EndMachineProcess(uint32_t caller, uint32_t pid, uint32_t exitCode);

}  // namespace tv::machine
