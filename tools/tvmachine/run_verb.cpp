#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "base/ascii_text.h"
#include "machine/machine.h"
#include "machine/machine_lock.h"
#include "machine/machine_sessions.h"
#include "machine/process_table.h"
#include "verbs.h"

namespace tv::tvmachine {
namespace {

namespace fs = std::filesystem;
using machine::ProcessRecord;

struct RunRequest {
    std::string account;
    uint32_t session = 0;
    std::string path;
    std::vector<std::string> argv;
    std::string log;  // when set, the program's stdout and stderr are appended to it
    bool quiet = false;
};

bool ReadAll(int fd, void* data, size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= size_t(got);
    }
    return true;
}

void WriteAll(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t put = ::write(fd, bytes, size);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return;
        }
        bytes += put;
        size -= size_t(put);
    }
}

// A program's end as Windows reports it: its own exit code, or the code that whoever ended it
// from outside asked for.
uint32_t ExitCodeOf(int status, const ProcessRecord& record) {
    if (WIFEXITED(status)) {
        return uint32_t(WEXITSTATUS(status));
    }
    const int signal = WTERMSIG(status);
    if (signal == SIGKILL && record.endExitCode) {
        return *record.endExitCode;
    }
    return 128u + uint32_t(signal);
}

// The supervisor: starts the program, registers it before it runs, reports its pid (or -1)
// through `report`, waits for its end and records its exit code.
[[noreturn]] void Supervise(const RunRequest& request, int report) {
    ::setsid();
    int go[2];
    int execError[2];
    if (::pipe(go) != 0 || ::pipe2(execError, O_CLOEXEC) != 0) {
        _exit(1);
    }
    pid_t child = ::fork();
    if (child < 0) {
        _exit(1);
    }
    if (child == 0) {
        ::close(report);
        ::close(go[1]);
        ::close(execError[0]);
        char byte = 0;
        if (!ReadAll(go[0], &byte, 1)) {
            _exit(127);
        }
        ::close(go[0]);
        // Like a program a service starts, it has no console: its output goes to a log.
        const std::string log = request.log.empty()
                                    ? machine::MachinePath("logs/" + std::to_string(::getpid()))
                                    : request.log;
        int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (output < 0 || input < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 ||
            ::dup2(output, 2) < 0) {
            int error = errno;
            WriteAll(execError[1], &error, sizeof(error));
            _exit(127);
        }
        ::setenv("TV_SESSION", std::to_string(request.session).c_str(), 1);
        std::vector<char*> argv;
        for (const auto& arg : request.argv) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(request.path.c_str(), argv.data());
        int error = errno;
        WriteAll(execError[1], &error, sizeof(error));
        _exit(127);
    }
    ::close(go[0]);
    ::close(execError[1]);
    // The supervisor keeps none of the caller's streams, so a caller reading run's output
    // sees its end as soon as run has printed the pid.
    int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::close(null);
    }
    ProcessRecord record;
    record.pid = uint32_t(child);
    record.session = request.session;
    record.image = machine::MachineImageName(request.path);
    record.path = request.path;
    record.account = request.account;
    record.startTicks = machine::ProcessStartTicks(record.pid).value_or(0);
    record.supervisor = uint32_t(::getpid());
    const bool registered = machine::WriteProcessRecord(record);
    char byte = registered ? 1 : 0;
    WriteAll(go[1], &byte, 1);
    ::close(go[1]);
    int error = 0;
    const bool execFailed = !registered || ReadAll(execError[0], &error, sizeof(error));
    ::close(execError[0]);
    int32_t pid = execFailed ? -1 : int32_t(child);
    WriteAll(report, &pid, sizeof(pid));
    ::close(report);

    // Removing the machine's folder shuts the machine down: its programs end with it, so no
    // program of a finished test lives on holding the machine's ports.
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR)) {
            break;
        }
        if (ended == 0 && ::access(machine::MachineDir().c_str(), F_OK) != 0) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            _exit(0);
        }
        ::usleep(50 * 1000);
    }
    machine::MachineLock lock("processes");
    if (execFailed) {
        machine::RemoveProcessRecord(record.pid);
        _exit(1);
    }
    auto last = machine::ReadProcessRecord(record.pid);
    if (last && last->startTicks == record.startTicks) {
        record = *last;
    }
    machine::WriteExitCode(record, ExitCodeOf(status, record));
    machine::RemoveProcessRecord(record.pid);
    _exit(0);
}

// The file that runs for PROGRAM: PROGRAM itself, or for NAME.exe the file NAME when there is
// no NAME.exe, so that portable code can start programs by their Windows names.
std::optional<std::string> ResolveProgram(std::string_view program) {
    fs::path path(program);
    std::error_code ec;
    if (!fs::exists(path, ec) && LowerAscii(path.extension().string()) == ".exe") {
        path.replace_extension();
    }
    if (!fs::is_regular_file(path, ec) || ::access(path.c_str(), X_OK) != 0) {
        return std::nullopt;
    }
    return fs::absolute(path, ec).lexically_normal().string();
}

std::optional<std::string> AccountFor(std::string_view name) {
    if (EqualIgnoringCase(name, machine::kSystemAccount)) {
        return std::string(machine::kSystemAccount);
    }
    auto user = machine::ReadUser(name);
    if (!user) {
        return std::nullopt;
    }
    return user->name;
}

}  // namespace

int RunVerb(const Args& args) {
    RunRequest request;
    std::optional<std::string_view> account;
    size_t i = 0;
    for (; i < args.size() && args[i].starts_with("--"); ++i) {
        if (args[i] == "--system") {
            account = machine::kSystemAccount;
        } else if (args[i] == "--account" && i + 1 < args.size()) {
            account = args[++i];
        } else if (args[i] == "--log" && i + 1 < args.size()) {
            request.log = args[++i];
        } else if (args[i] == "--quiet") {
            request.quiet = true;
        } else {
            PrintUsage(stderr);
            return 2;
        }
    }
    if (i + 2 > args.size() || !ParseNumber(args[i])) {
        PrintUsage(stderr);
        return 2;
    }
    request.session = *ParseNumber(args[i]);
    auto session = machine::ReadSession(request.session);
    if (!session) {
        return Fail("no session " + std::to_string(request.session));
    }
    if (account) {
        auto known = AccountFor(*account);
        if (!known) {
            return Fail("no account " + std::string(*account));
        }
        request.account = *known;
    } else if (session->user.empty()) {
        // As WTSQueryUserToken fails there: nobody to run it as.
        return Fail("session " + std::to_string(request.session) + " has no user");
    } else {
        request.account = session->user;
    }
    auto path = ResolveProgram(args[i + 1]);
    if (!path) {
        return Fail("cannot run " + std::string(args[i + 1]));
    }
    request.path = *path;
    request.argv.push_back(*path);
    for (size_t a = i + 2; a < args.size(); ++a) {
        request.argv.emplace_back(args[a]);
    }

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return Fail("cannot make a pipe");
    }
    std::fflush(stdout);
    pid_t supervisor = ::fork();
    if (supervisor < 0) {
        return Fail("cannot fork");
    }
    if (supervisor == 0) {
        ::close(report[0]);
        Supervise(request, report[1]);
    }
    ::close(report[1]);
    int32_t pid = -1;
    const bool reported = ReadAll(report[0], &pid, sizeof(pid));
    ::close(report[0]);
    if (!reported || pid < 0) {
        return Fail("cannot start " + request.path);
    }
    if (!request.quiet) {
        std::printf("%d\n", pid);
    }
    return 0;
}

}  // namespace tv::tvmachine
