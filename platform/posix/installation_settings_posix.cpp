#include "tv/platform/installation_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "machine/machine.h"
#include "machine/unique_fd.h"

namespace tv::platform {
namespace {

// The file's bytes read straight into the one text returned: a stream would leave copies of
// a secret in buffers freed without a wipe. The open does not block, so a FIFO or a device in
// the folder is refused by its type instead of holding the reader.
std::optional<std::string> ReadWhole(const std::string& path) {
    const machine::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    std::optional<std::string> text(std::in_place, size_t(info.st_size), '\0');
    size_t done = 0;
    while (done < text->size()) {
        const ssize_t got = ::read(fd.get(), text->data() + done, text->size() - done);
        if (got <= 0) {
            break;
        }
        done += size_t(got);
    }
    // A file that shrank meanwhile keeps what was read.
    text->resize(done);
    return text;
}

}  // namespace

// One file per setting under $TV_MACHINE/settings/, written by `tvmachine setting set`.
std::optional<std::string> ReadInstallationSetting(std::string_view name) {
    if (name.empty() || name.find_first_of("/.") != std::string_view::npos) {
        return std::nullopt;
    }
    auto text = ReadWhole(machine::MachinePath("settings/" + std::string(name)));
    if (text) {
        while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) {
            text->pop_back();
        }
    }
    return text;
}

}  // namespace tv::platform
