#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "machine_posix.h"
#include "verbs.h"

namespace tv::tvmachine {

int EventlogVerb(const Args& args) {
    if (!args.empty()) {
        PrintUsage(stderr);
        return 2;
    }
    int fd = ::open(platform::posix::MachinePath("eventlog").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    // Writers append whole records under the file's lock: reading under it sees no torn line.
    ::flock(fd, LOCK_SH);
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof(buffer))) > 0) {
        std::fwrite(buffer, 1, size_t(got), stdout);
    }
    ::close(fd);
    return 0;
}

}  // namespace tv::tvmachine
