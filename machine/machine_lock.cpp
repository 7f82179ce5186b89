/*
 * Takes a blocking exclusive flock on a file in the machine's locks folder; on any failure the
 * descriptor is dropped and IsHeld reports false.
 */
#include "machine/machine_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "machine/machine.h"

namespace tv::machine {

MachineLock::MachineLock(std::string_view name) {
    const std::string dir = MachinePath("locks");
    std::error_code ec;
    // Errors are ignored here; if the folder cannot be made, the open below fails.
    std::filesystem::create_directories(dir, ec);
    fd_.reset(::open((dir + "/" + std::string(name)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd_.valid()) {
        return;
    }
    int result;
    do {
        result = ::flock(fd_.get(), LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        fd_.reset();
    }
}

}  // namespace tv::machine
