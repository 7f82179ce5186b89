#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "machine_journal_posix.h"
#include "machine_posix.h"
#include "unique_fd.h"
#include "verbs.h"
#include "workstation_actions_posix.h"

namespace tv::tvmachine {

namespace {

// Prints a journal of the machine as it stands; records are appended whole under its lock.
int PrintJournal(const Args& args, const char* file) {
    if (!args.empty()) {
        PrintUsage(stderr);
        return 2;
    }
    platform::posix::UniqueFd fd(
        ::open(platform::posix::MachinePath(file).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return 0;
    }
    ::flock(fd.get(), LOCK_SH);
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd.get(), buffer, sizeof(buffer))) > 0) {
        std::fwrite(buffer, 1, size_t(got), stdout);
    }
    return 0;
}

}  // namespace

int ActionsVerb(const Args& args) {
    return PrintJournal(args, platform::posix::kWorkstationActionsFile);
}

int ShellRunsVerb(const Args& args) {
    return PrintJournal(args, platform::posix::kShellRunsFile);
}

}  // namespace tv::tvmachine
