#include <unistd.h>

#include "machine/process_table.h"
#include "tv/platform/clock.h"
#include "verbs.h"

namespace tv::tvmachine {
namespace {

constexpr uint32_t kWaitPollMs = 10;

using machine::ProcessRecord;

std::optional<ProcessRecord> RecordOf(std::string_view text) {
    auto pid = ParseNumber(text);
    if (!pid) {
        return std::nullopt;
    }
    auto record = machine::ReadProcessRecord(*pid);
    if (!record || machine::LivenessOf(*record) == machine::ProcessLiveness::Gone) {
        return std::nullopt;
    }
    return record;
}

// Waits for the supervisor's record of the end, for at most `timeoutMs` when given.
int PrintExitCode(const ProcessRecord& record, std::optional<uint32_t> timeoutMs = std::nullopt) {
    const uint32_t start = platform::TickCount();
    std::optional<uint32_t> code;
    while (!(code = machine::ReadExitCode(record))) {
        if (timeoutMs && platform::TickCount() - start >= *timeoutMs) {
            return Fail("process " + std::to_string(record.pid) + " (" + record.image +
                        ") has not ended within " + std::to_string(*timeoutMs) + " ms");
        }
        if (machine::LivenessOf(record) == machine::ProcessLiveness::Gone &&
            (!machine::ReadProcessRecord(record.pid) || !machine::SupervisorAlive(record))) {
            // The supervisor writes the exit code before it removes the entry: a code written
            // since the read above is there now.
            code = machine::ReadExitCode(record);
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
    for (const auto& record : machine::ListRunningProcesses()) {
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
    switch (machine::EndMachineProcess(uint32_t(::getpid()), record->pid, 0)) {
        case machine::EndOutcome::Ended:
            return PrintExitCode(*record);
        case machine::EndOutcome::NotRunning:
            return Fail("process " + std::string(args[0]) + " has already ended");
        case machine::EndOutcome::CannotOpen:
            return Fail("no process " + std::string(args[0]));
        case machine::EndOutcome::Failed:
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
    if (auto record = pid ? machine::ReadProcessRecord(*pid) : std::nullopt;
        record && (machine::LivenessOf(*record) != machine::ProcessLiveness::Gone ||
                   machine::SupervisorAlive(*record))) {
        return PrintExitCode(*record, timeoutMs);
    }
    // Ended already: its supervisor left the exit code behind.
    auto code = pid ? machine::ReadLastExitCode(*pid) : std::nullopt;
    if (!code) {
        return Fail("no process " + std::string(word));
    }
    std::printf("%u\t%u\n", *pid, *code);
    return 0;
}

}  // namespace tv::tvmachine
