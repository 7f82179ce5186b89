#include <unistd.h>

#include "machine/process_table.h"
#include "tv/platform/clock.h"
#include "verbs.h"

namespace tv::tvmachine {
namespace {

constexpr uint32_t kWaitPollMs = 10;

using platform::posix::ProcessRecord;

std::optional<ProcessRecord> RecordOf(std::string_view text) {
    auto pid = ParseNumber(text);
    if (!pid) {
        return std::nullopt;
    }
    auto record = platform::posix::ReadProcessRecord(*pid);
    if (!record || platform::posix::LivenessOf(*record) == platform::posix::ProcessLiveness::Gone) {
        return std::nullopt;
    }
    return record;
}

// Waits for the supervisor's record of the end, for at most `timeoutMs` when given.
int PrintExitCode(const ProcessRecord& record, std::optional<uint32_t> timeoutMs = std::nullopt) {
    const uint32_t start = platform::TickCount();
    std::optional<uint32_t> code;
    while (!(code = platform::posix::ReadExitCode(record))) {
        if (timeoutMs && platform::TickCount() - start >= *timeoutMs) {
            return Fail("process " + std::to_string(record.pid) + " (" + record.image +
                        ") has not ended within " + std::to_string(*timeoutMs) + " ms");
        }
        if (platform::posix::LivenessOf(record) == platform::posix::ProcessLiveness::Gone &&
            (!platform::posix::ReadProcessRecord(record.pid) ||
             !platform::posix::SupervisorAlive(record))) {
            // The supervisor writes the exit code before it removes the entry: a code written
            // since the read above is there now.
            code = platform::posix::ReadExitCode(record);
            if (code) {
                break;
            }
            return Fail("process " + std::to_string(record.pid) + " ended unrecorded");
        }
        platform::SleepMs(kWaitPollMs);
    }
    std::printf("%u\t%u\n", record.pid, *code);
    return 0;
}

}  // namespace

int PsVerb(const Args& args) {
    if (!args.empty()) {
        PrintUsage(stderr);
        return 2;
    }
    for (const auto& record : platform::posix::ListRunningProcesses()) {
        std::printf("%u\t%u\t%s\t%s\n", record.pid, record.session, record.image.c_str(),
                    record.account.c_str());
    }
    return 0;
}

int KillVerb(const Args& args) {
    if (args.size() != 1) {
        PrintUsage(stderr);
        return 2;
    }
    auto record = RecordOf(args[0]);
    if (!record) {
        return Fail("no process " + std::string(args[0]));
    }
    switch (platform::posix::EndMachineProcess(uint32_t(::getpid()), record->pid, 0)) {
        case platform::posix::EndOutcome::Ended:
            return PrintExitCode(*record);
        case platform::posix::EndOutcome::NotRunning:
            return Fail("process " + std::string(args[0]) + " has already ended");
        case platform::posix::EndOutcome::CannotOpen:
            return Fail("no process " + std::string(args[0]));
        case platform::posix::EndOutcome::Failed:
            break;
    }
    return Fail("cannot end process " + std::string(args[0]));
}

int WaitVerb(const Args& args) {
    std::optional<uint32_t> timeoutMs;
    if (args.size() == 3 && args[0] == "--timeout") {
        timeoutMs = ParseNumber(args[1]);
    }
    if (args.size() != 1 && !timeoutMs) {
        PrintUsage(stderr);
        return 2;
    }
    const std::string_view word = args.back();
    // A program that has just ended keeps its record until its supervisor has written the exit
    // code: wait for that instead of answering "no process".
    auto pid = ParseNumber(word);
    if (auto record = pid ? platform::posix::ReadProcessRecord(*pid) : std::nullopt;
        record && (platform::posix::LivenessOf(*record) != platform::posix::ProcessLiveness::Gone ||
                   platform::posix::SupervisorAlive(*record))) {
        return PrintExitCode(*record, timeoutMs);
    }
    // Ended already: its supervisor left the exit code behind.
    auto code = pid ? platform::posix::ReadLastExitCode(*pid) : std::nullopt;
    if (!code) {
        return Fail("no process " + std::string(word));
    }
    std::printf("%u\t%u\n", *pid, *code);
    return 0;
}

}  // namespace tv::tvmachine
