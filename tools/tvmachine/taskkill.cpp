/*
 * Carries out the machine's taskkill: it parses a target given by image name or by process id,
 * then tries to end every matching running process on behalf of the calling process. Each call is
 * first appended to the shell-runs journal with its arguments joined by spaces, and only then
 * parsed. Matches come from the process table, and each one is ended through EndMachineProcess.
 * The exit code is 1 for bad syntax or for any process that could not be ended, 128 when nothing
 * matched, and 0 otherwise.
 */
#include <unistd.h>

#include "base/ascii_text.h"
#include "machine/machine_journal.h"
#include "machine/machine_sessions.h"
#include "machine/process_table.h"
#include "tv/platform/session_self.h"
#include "verbs.h"

namespace tv::tvmachine {
namespace {

// taskkill /F ends a process as TerminateProcess with exit code 1 does.
constexpr uint32_t kTerminatedExitCode = 1;
// Returned when no running process matches the target. This comes before the check for failed
// ends, so it applies only when the loop saw no match at all.
constexpr int kNotFound = 128;

struct Target {
    std::optional<std::string> image;  // lower-cased
    std::optional<uint32_t> pid;
};

// Flags are read without regard to case. /F and /T are accepted and ignored, and any other word
// makes the whole command invalid. For example, "/F /IM:Notepad.EXE" gives the image
// "notepad.exe". A /PID value that is not a whole decimal number leaves pid empty.
std::optional<Target> ParseTarget(const Args& args) {
    Target target;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string word = LowerAscii(args[i]);
        if (word == "/f" || word == "/t") {
            continue;
        }
        if (word.starts_with("/im:")) {
            target.image = word.substr(4);
        } else if (word == "/im" && i + 1 < args.size()) {
            target.image = LowerAscii(args[++i]);
        } else if (word.starts_with("/pid:")) {
            target.pid = ParseNumber(std::string_view(word).substr(5));
        } else if (word == "/pid" && i + 1 < args.size()) {
            target.pid = ParseNumber(args[++i]);
        } else {
            return std::nullopt;
        }
    }
    // Exactly one of image and pid must be set. "/IM a /PID 5" fails because both are set, and
    // "/PID x" fails because neither is set. An empty name, as in "/IM:", is also rejected.
    if (target.image.has_value() == target.pid.has_value() ||
        (target.image && target.image->empty())) {
        return std::nullopt;
    }
    return target;
}

}  // namespace

int Taskkill(const Args& args) {
    std::string words;
    for (const auto& arg : args) {
        if (!words.empty()) {
            words += ' ';
        }
        words += arg;
    }
    // The call is journaled before parsing, so runs with invalid syntax still appear in the
    // shellruns output.
    machine::AppendJournalRecord(machine::kShellRunsFile, platform::CurrentSessionId(),
                                 {"taskkill", words});
    auto target = ParseTarget(args);
    if (!target) {
        std::fprintf(stderr, "ERROR: Invalid syntax. Use /IM:IMAGE or /PID ID.\n");
        return 1;
    }
    // The caller is the process that started the tool; it may end what its account may end.
    const uint32_t caller = uint32_t(::getppid());
    int found = 0;
    int failed = 0;
    // A process matches on its image name compared in lower case, or on its exact id. One image
    // name can therefore match several processes.
    for (const auto& record : machine::ListRunningProcesses()) {
        if ((target->image && LowerAscii(record.image) != *target->image) ||
            (target->pid && record.pid != *target->pid)) {
            continue;
        }
        ++found;
        auto result = machine::EndMachineProcess(caller, record.pid, kTerminatedExitCode);
        if (result == machine::EndOutcome::Ended) {
            std::printf("SUCCESS: The process \"%s\" with PID %u has been terminated.\n",
                        record.image.c_str(), record.pid);
        } else {
            ++failed;
            std::fprintf(stderr, "ERROR: The process \"%s\" with PID %u could not be terminated.\n",
                         record.image.c_str(), record.pid);
        }
    }
    if (found == 0) {
        std::fprintf(stderr, "ERROR: The process \"%s\" not found.\n",
                     target->image ? target->image->c_str() : std::to_string(*target->pid).c_str());
        return kNotFound;
    }
    // Once at least one process matched, a single failure is enough to make the exit code 1.
    return failed == 0 ? 0 : 1;
}

}  // namespace tv::tvmachine
