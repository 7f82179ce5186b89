/*
 * Answers path questions for the simulated machine: the program and system folders are fixed
 * subfolders of the machine folder, the separator is always '/', and the program's own path is
 * read from the /proc/self/exe link.
 */
#include "tv/platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "machine/machine.h"

namespace tv::platform {

char PathSeparator() {
    return '/';
}

std::optional<std::string> ProgramFilesFolder() {
    return machine::MachinePath("programfiles");
}

std::string OwnExecutablePath() {
    std::vector<char> buffer(4096);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // A link that fills the whole 4096-byte buffer may have been cut short, so it counts as a
    // failure and gives an empty path, like a failed read.
    if (length <= 0 || size_t(length) >= buffer.size()) {
        return std::string();
    }
    return std::string(buffer.data(), size_t(length));
}

std::string SystemFolder() {
    return machine::MachinePath("system");
}

bool FileExists(std::string_view path) {
    struct stat info {};
    return ::stat(std::string(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace tv::platform
