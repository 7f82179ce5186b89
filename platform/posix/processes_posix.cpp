/*
 * Starts, lists and ends processes of the simulated machine. Programs are started by spawning the
 * machine's tool with posix_spawn and waiting for it, so a start counts only when the tool exits
 * with 0; system tools are spawned the same way from the system folder. Listing copies the
 * machine's process table, and ending a process is handed to the machine with this process's id,
 * its outcome mapped onto the platform's result.
 */
#include "tv/platform/processes.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "machine/machine.h"
#include "machine/machine_sessions.h"
#include "machine/process_table.h"
#include "tv/platform/paths.h"
#include "tv/platform/session_self.h"

extern char** environ;

namespace tv::platform {
namespace {

// Spawns `argv` (argv[0] the file to run) and waits for it: its exit code, or nothing when it
// could not be started or ended by a signal.
std::optional<uint32_t> SpawnAndWait(const std::string& file,
                                     const std::vector<std::string>& argv) {
    // posix_spawn wants a null-terminated array of char pointers; these point into argv, which
    // outlives the call.
    std::vector<char*> args;
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, file.c_str(), nullptr, nullptr, args.data(), environ) != 0) {
        return std::nullopt;
    }
    int status = 0;
    // A wait interrupted by a signal is retried; any other waitpid error gives up without an exit
    // code.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return std::nullopt;
        }
    }
    // A child ended by a signal has no exit code, so it is reported like a failed start.
    if (!WIFEXITED(status)) {
        return std::nullopt;
    }
    return uint32_t(WEXITSTATUS(status));
}

// Programs start through the machine's own tool, which registers them in the process table
// and stays beside each one as its supervisor.
bool RunThroughMachine(const std::string& account, uint32_t session, const std::string& path,
                       const std::vector<std::string>& args) {
    auto tool = machine::MachineProperty("tool");
    if (!tool) {
        return false;
    }
    // E.g. account "u", session 2, path p and args {x} give: tool run --quiet --account u 2 p x;
    // an empty account leaves the --account pair out.
    std::vector<std::string> argv{*tool, "run", "--quiet"};
    if (!account.empty()) {
        argv.insert(argv.end(), {"--account", account});
    }
    argv.push_back(std::to_string(session));
    argv.push_back(path);
    argv.insert(argv.end(), args.begin(), args.end());
    // A tool that could not be spawned or was killed yields nullopt, which never equals 0.
    return SpawnAndWait(*tool, argv) == 0u;
}

}  // namespace

std::optional<std::vector<ProcessEntry>> EnumerateProcesses() {
    std::vector<ProcessEntry> entries;
    for (const auto& record : machine::ListRunningProcesses()) {
        entries.push_back({record.pid, record.session, record.image});
    }
    return entries;
}

bool StartProgramInSession(const std::string& path, uint32_t session,
                           const std::vector<std::string>& args) {
    // No account given: the machine starts it as the session's user or not at all.
    return RunThroughMachine("", session, path, args);
}

bool StartChildProcess(const std::string& path, const std::vector<std::string>& args) {
    std::string account;
    // The child takes this process's account only when this process is a running entry in the
    // machine's table; otherwise the account stays empty.
    if (auto self = machine::ReadProcessRecord(uint32_t(::getpid()));
        self && machine::LivenessOf(*self) == machine::ProcessLiveness::Running) {
        account = self->account;
    }
    return RunThroughMachine(account, CurrentSessionId(), path, args);
}

EndProcessResult EndProcessRemotely(uint32_t processId) {
    switch (machine::EndMachineProcess(uint32_t(::getpid()), processId, 0)) {
        case machine::EndOutcome::Ended:
            return EndProcessResult::Ended;
        case machine::EndOutcome::CannotOpen:
            return EndProcessResult::CannotOpen;
        case machine::EndOutcome::NotRunning:
            return EndProcessResult::NotRunning;
        case machine::EndOutcome::Failed:
            break;
    }
    return EndProcessResult::Failed;
}

bool StartChildProcessUntilIdle(const std::string& path, uint32_t) {
    return StartChildProcess(path);
}

std::optional<uint32_t> RunSystemTool(std::string_view tool, const std::vector<std::string>& args) {
    // Only a bare file name is allowed, so the spawned path cannot leave the system folder.
    if (tool.empty() || tool == "." || tool == ".." || tool.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    // argv[0] is the bare name while the file spawned is its full path in the system folder.
    std::vector<std::string> argv{std::string(tool)};
    argv.insert(argv.end(), args.begin(), args.end());
    return SpawnAndWait(JoinPath(SystemFolder(), tool), argv);
}

}  // namespace tv::platform
