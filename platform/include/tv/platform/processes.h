#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::platform {

struct ProcessEntry {
    uint32_t id = 0;
    uint32_t session = 0;
    std::string image;  // file name of the executable, e.g. "TvWarden2.exe" (UTF-8)
};

// The processes of every session; nothing when they cannot be listed.
std::optional<std::vector<ProcessEntry>> EnumerateProcesses();

// Starts the program at `path` in `session` under that session's user, on the desktop
// "winsta0\default". Never falls back to the caller's own rights: a session without a user
// token starts nothing. The caller keeps no handle and does not wait.
bool StartProgramInSession(const std::string& path, uint32_t session,
                           const std::vector<std::string>& args = {});

// Starts the program at `path` as a child of the caller, with the caller's account, session,
// environment and current folder. The caller keeps no handle and does not wait.
bool StartChildProcess(const std::string& path, const std::vector<std::string>& args = {});

// As StartChildProcess, then waits up to `idleWaitMs` until the new program waits for input
// (WaitForInputIdle). The simulated machine has no input queues: it returns once started.
bool StartChildProcessUntilIdle(const std::string& path, uint32_t idleWaitMs);

enum class EndProcessResult {
    Ended,       // was running, ended with exit code 0, and is gone
    CannotOpen,  // no such process, or the caller may not end it
    NotRunning,  // had already ended
    Failed,      // could not be made to end
};

// Ends a process from outside with exit code 0 (Windows: a thread in it calling ExitProcess)
// and waits without a time limit until it has ended.
EndProcessResult EndProcessRemotely(uint32_t processId);

// Runs a tool of the system folder (`tool` a bare file name such as "taskkill.exe") given by
// its full path, arguments quoted where needed, without a window, and waits for it. Its exit
// code, or nothing when it could not be started.
std::optional<uint32_t> RunSystemTool(std::string_view tool, const std::vector<std::string>& args);

}  // namespace tv::platform
