/*
 * Reads and appends the machine's record files with plain open, read and write calls, each done
 * under flock on the file's descriptor.
 */
#include "record_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

#include "machine/machine.h"
#include "machine/unique_fd.h"

namespace tv::tvmachine {

int PrintRecordFile(std::string_view name) {
    machine::UniqueFd fd(::open(machine::MachinePath(name).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return 0;
    }
    ::flock(fd.get(), LOCK_SH);
    char buffer[4096];
    ssize_t got;
    // Copies until end of file or a read error; an error just ends the output, and the result is
    // still 0.
    while ((got = ::read(fd.get(), buffer, sizeof(buffer))) > 0) {
        std::fwrite(buffer, 1, size_t(got), stdout);
    }
    return 0;
}

bool AppendRecordLine(std::string_view name, std::string_view line) {
    machine::UniqueFd fd(::open(machine::MachinePath(name).c_str(),
                                O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (!fd.valid() || ::flock(fd.get(), LOCK_EX) != 0) {
        return false;
    }
    // The line and its line feed go out in one write on an O_APPEND descriptor. A short write
    // returns false.
    const std::string record = std::string(line) + "\n";
    return ::write(fd.get(), record.data(), record.size()) == ssize_t(record.size());
}

}  // namespace tv::tvmachine
