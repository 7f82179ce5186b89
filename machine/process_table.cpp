/*
 * Keeps the machine's process table: one name=value record per process under processes/<pid> and
 * an exit record under exits/<pid>. Each pid is tied to its process by the start time from
 * /proc/PID/stat, so a record whose pid was reused reads as gone, and an exit code left by an
 * earlier process with the same pid is not taken. Listing and ending take the "processes" machine
 * lock; ending stores the chosen exit code in the record, kills the process and polls for its
 * recorded end.
 */
#include "machine/process_table.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <thread>

#include "base/ascii_text.h"
#include "machine/machine.h"
#include "machine/machine_lock.h"
#include "machine/machine_record.h"
#include "machine/machine_sessions.h"

namespace tv::machine {
namespace {

// Poll interval while EndMachineProcess waits for the end to be recorded.
constexpr uint32_t kEndPollMs = 5;

std::string RecordPath(uint32_t pid) {
    return MachinePath("processes/" + std::to_string(pid));
}
std::string ExitPath(uint32_t pid) {
    return MachinePath("exits/" + std::to_string(pid));
}

struct ProcStat {
    char state = '?';
    uint64_t startTicks = 0;
};

// Fields 3 (state) and 22 (start time) of /proc/PID/stat; the name in field 2 may hold
// blanks and parentheses, so fields are counted after its last ')'.
std::optional<ProcStat> ReadProcStat(uint32_t pid) {
    auto text = ReadMachineFile("/proc/" + std::to_string(pid) + "/stat");
    if (!text) {
        return std::nullopt;
    }
    size_t close = text->rfind(')');
    // The state is the character two past the last ')', just after its blank; text that ends there
    // is refused.
    if (close == std::string::npos || close + 2 >= text->size()) {
        return std::nullopt;
    }
    ProcStat stat;
    stat.state = (*text)[close + 2];
    size_t pos = close + 2;
    // Nineteen blanks are passed, moving pos from field 3 to the start of field 22; in "7 (a b) S
    // 1 ...", the name's inner blank is never counted.
    for (int field = 3; field < 22; ++field) {
        pos = text->find(' ', pos);
        if (pos == std::string::npos) {
            return std::nullopt;
        }
        ++pos;
    }
    std::from_chars(text->data() + pos, text->data() + text->size(), stat.startTicks);
    return stat;
}

}  // namespace

std::string MachineImageName(std::string_view path) {
    std::string name = std::filesystem::path(path).filename().string();
    // Only '/' separates on this platform, and the name keeps its case: "/opt/notepad" gives
    // "notepad.exe", while "App.EXE" stays as it is.
    if (LowerAscii(std::filesystem::path(name).extension().string()) != ".exe") {
        name += ".exe";
    }
    return name;
}

std::optional<ProcessRecord> ReadProcessRecord(uint32_t pid) {
    auto text = ReadMachineFile(RecordPath(pid));
    if (!text) {
        return std::nullopt;
    }
    MachineRecord fields = ParseRecord(*text);
    ProcessRecord record;
    record.pid = pid;
    record.session = RecordNumber(fields, "session", 0);
    // Missing fields read as empty text or 0, since operator[] on this local map supplies them.
    record.image = fields["image"];
    record.path = fields["path"];
    record.account = fields["account"];
    std::from_chars(fields["start"].data(), fields["start"].data() + fields["start"].size(),
                    record.startTicks);
    record.supervisor = RecordNumber(fields, "supervisor", 0);
    // endExitCode stays empty unless the field is present; an unreadable value then reads as 0.
    if (fields.contains("end_exit_code")) {
        record.endExitCode = RecordNumber(fields, "end_exit_code", 0);
    }
    return record;
}

bool WriteProcessRecord(const ProcessRecord& record) {
    MachineRecord fields{{"session", std::to_string(record.session)},
                         {"image", record.image},
                         {"path", record.path},
                         {"account", record.account},
                         {"start", std::to_string(record.startTicks)},
                         {"supervisor", std::to_string(record.supervisor)}};
    if (record.endExitCode) {
        fields["end_exit_code"] = std::to_string(*record.endExitCode);
    }
    return WriteMachineFile(RecordPath(record.pid), FormatRecord(fields));
}

void RemoveProcessRecord(uint32_t pid) {
    std::error_code ec;
    std::filesystem::remove(RecordPath(pid), ec);
}

ProcessLiveness LivenessOf(const ProcessRecord& record) {
    auto stat = ReadProcStat(record.pid);
    // A different start time means the pid now belongs to another process, which counts as gone.
    if (!stat || stat->startTicks != record.startTicks) {
        return ProcessLiveness::Gone;
    }
    // Zombie (Z) or dead (X): the program has ended, but its entry has not yet been reaped.
    return stat->state == 'Z' || stat->state == 'X' ? ProcessLiveness::Exited
                                                    : ProcessLiveness::Running;
}

std::optional<uint64_t> ProcessStartTicks(uint32_t pid) {
    auto stat = ReadProcStat(pid);
    if (!stat) {
        return std::nullopt;
    }
    return stat->startTicks;
}

std::vector<ProcessRecord> ListRunningProcesses() {
    std::vector<ProcessRecord> running;
    // The lock keeps the listing and its removal of stale records from racing an ending process's
    // record update.
    MachineLock lock("processes");
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(MachinePath("processes"), ec)) {
        const std::string name = entry.path().filename().string();
        uint32_t pid = 0;
        auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (error != std::errc() || end != name.data() + name.size()) {
            continue;
        }
        auto record = ReadProcessRecord(pid);
        if (!record) {
            continue;
        }
        // Gone records are deleted; exited ones stay on disk but are not listed.
        switch (LivenessOf(*record)) {
            case ProcessLiveness::Running:
                running.push_back(std::move(*record));
                break;
            case ProcessLiveness::Exited:
                break;
            case ProcessLiveness::Gone:
                RemoveProcessRecord(pid);
                break;
        }
    }
    std::sort(running.begin(), running.end(), [](const ProcessRecord& a, const ProcessRecord& b) {
        return a.session != b.session ? a.session < b.session : a.pid < b.pid;
    });
    return running;
}

bool WriteExitCode(const ProcessRecord& record, uint32_t exitCode) {
    MachineRecord fields{{"exit_code", std::to_string(exitCode)},
                         {"start", std::to_string(record.startTicks)}};
    return WriteMachineFile(ExitPath(record.pid), FormatRecord(fields));
}

std::optional<uint32_t> ReadExitCode(const ProcessRecord& record) {
    auto text = ReadMachineFile(ExitPath(record.pid));
    if (!text) {
        return std::nullopt;
    }
    MachineRecord fields = ParseRecord(*text);
    if (fields["start"] != std::to_string(record.startTicks) || !fields.contains("exit_code")) {
        return std::nullopt;
    }
    return RecordNumber(fields, "exit_code", 0);
}

// Unlike ReadExitCode, takes whatever code was last stored for the pid, whichever process wrote
// it.
std::optional<uint32_t> ReadLastExitCode(uint32_t pid) {
    auto text = ReadMachineFile(ExitPath(pid));
    if (!text) {
        return std::nullopt;
    }
    MachineRecord fields = ParseRecord(*text);
    if (!fields.contains("exit_code")) {
        return std::nullopt;
    }
    return RecordNumber(fields, "exit_code", 0);
}

bool MayEnd(uint32_t caller, const ProcessRecord& target) {
    auto self = ReadProcessRecord(caller);
    // A caller with no running record of its own, such as any process outside the table, may end
    // any process; otherwise SYSTEM may end all of them and other accounts only their own.
    if (!self || LivenessOf(*self) != ProcessLiveness::Running) {
        return true;
    }
    return self->account == kSystemAccount || self->account == target.account;
}

bool SupervisorAlive(const ProcessRecord& record) {
    // Signal 0 only probes, and EPERM means the process exists under another owner; a supervisor
    // of 0 is refused first, since kill with pid 0 would probe the caller's own process group.
    return record.supervisor != 0 && (::kill(pid_t(record.supervisor), 0) == 0 || errno == EPERM);
}

EndOutcome EndMachineProcess(uint32_t caller, uint32_t pid, uint32_t exitCode) {
    auto record = ReadProcessRecord(pid);
    if (!record) {
        return EndOutcome::CannotOpen;
    }
    const auto liveness = LivenessOf(*record);
    // CannotOpen covers a missing record, a reused pid and a caller that may not end the target.
    if (liveness == ProcessLiveness::Gone || !MayEnd(caller, *record)) {
        return EndOutcome::CannotOpen;
    }
    if (liveness == ProcessLiveness::Exited) {
        return EndOutcome::NotRunning;
    }
    {
        MachineLock lock("processes");
        auto fresh = ReadProcessRecord(pid);
        // Re-read under the lock: a changed start time means a new process took the pid after the
        // first read.
        if (!fresh || fresh->startTicks != record->startTicks) {
            return EndOutcome::NotRunning;
        }
        // The exit code is in the record before the kill, so it is already there when the
        // program's end is recorded.
        fresh->endExitCode = exitCode;
        if (!WriteProcessRecord(*fresh)) {
            return EndOutcome::Failed;
        }
    }
    if (::kill(pid_t(pid), SIGKILL) != 0) {
        return errno == ESRCH ? EndOutcome::NotRunning : EndOutcome::Failed;
    }
    // The supervisor records the end; without a supervisor the program's disappearance is all
    // there is to wait for.
    while (!ReadExitCode(*record)) {
        if (!SupervisorAlive(*record) && LivenessOf(*record) == ProcessLiveness::Gone) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kEndPollMs));
    }
    // Ended is also returned when the wait stopped without any exit record.
    return EndOutcome::Ended;
}

}  // namespace tv::machine
