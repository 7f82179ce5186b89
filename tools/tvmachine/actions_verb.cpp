#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "machine_posix.h"
#include "unique_fd.h"
#include "verbs.h"
#include "workstation_actions_posix.h"

namespace tv::tvmachine {

int ActionsVerb(const Args& args) {
    if (!args.empty()) {
        PrintUsage(stderr);
        return 2;
    }
    platform::posix::UniqueFd fd(
        ::open(platform::posix::MachinePath(platform::posix::kWorkstationActionsFile).c_str(),
               O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return 0;
    }
    // Requests are appended whole under the file's lock.
    ::flock(fd.get(), LOCK_SH);
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd.get(), buffer, sizeof(buffer))) > 0) {
        std::fwrite(buffer, 1, size_t(got), stdout);
    }
    return 0;
}

}  // namespace tv::tvmachine
