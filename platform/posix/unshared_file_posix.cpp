#include "tv/platform/unshared_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "machine/unique_fd.h"

namespace tv::platform {

// Linux has no share modes: the open is exclusive only among the suite's own readers, which
// delete the file right after.
std::optional<std::vector<uint8_t>> ReadFileUnshared(const std::string& path, size_t maxBytes) {
    machine::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644));
    if (!fd.valid()) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(maxBytes);
    size_t filled = 0;
    while (filled < maxBytes) {
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, maxBytes - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        filled += size_t(got);
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace tv::platform
