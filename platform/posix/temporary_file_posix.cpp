/*
 * Creates temporary files in the machine's temp folder, named PREFIX plus four hexadecimal digits
 * plus .tmp. They last only as long as the owning TemporaryFile. Handle keeps the path and the
 * descriptor, and its destructor closes the file and removes it. WriteAndHold writes the content,
 * reopens the file read-only and checks that it reads back unchanged.
 */
#include "tv/platform/temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include "machine/machine.h"
#include "machine/unique_fd.h"

namespace tv::platform {

struct TemporaryFile::Handle {
    std::string path;
    machine::UniqueFd file;

    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        // The descriptor is closed before the name is unlinked.
        file.reset();
        ::unlink(path.c_str());
    }
};

namespace {

// Like GetTempFileNameW: PREFIX + four hexadecimal digits + ".tmp", the number counted on from
// a start taken from the clock until a free name is found.
constexpr unsigned kNameNumbers = 0x10000;

bool WriteWhole(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        // After a short write, the written bytes are skipped and the rest is written.
        content.remove_prefix(size_t(written));
    }
    return true;
}

bool HoldsContent(int fd, std::string_view content) {
    // The buffer is one byte longer than the content so that a longer file is caught; for example,
    // content "abc" in a file holding "abcd" fills all 4 bytes and compares unequal.
    std::vector<char> read(content.size() + 1);
    size_t done = 0;
    for (;;) {
        const ssize_t got = ::read(fd, read.data() + done, read.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        // Reading stops at end of file or when the buffer is full.
        if (got == 0 || (done += size_t(got)) == read.size()) {
            break;
        }
    }
    return std::string_view(read.data(), done) == content;
}

}  // namespace

TemporaryFile::TemporaryFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
TemporaryFile::TemporaryFile(TemporaryFile&&) noexcept = default;
TemporaryFile& TemporaryFile::operator=(TemporaryFile&&) noexcept = default;
TemporaryFile::~TemporaryFile() = default;

std::optional<TemporaryFile> TemporaryFile::Create(std::string_view prefix) {
    const std::string folder = machine::MachinePath("temp");
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::nullopt;
    }
    // The start mixes the clock with the pid so that processes starting at the same time try
    // different names. Numbers wrap around: a start of 0xFFFE tries FFFE, FFFF, then 0000.
    const unsigned start = unsigned(::time(nullptr)) ^ unsigned(::getpid());
    for (unsigned i = 0; i < kNameNumbers; ++i) {
        char number[8];
        std::snprintf(number, sizeof(number), "%04X", (start + i) % kNameNumbers);
        const std::string path = folder + "/" + std::string(prefix) + number + ".tmp";
        // O_EXCL makes claiming a name atomic. EEXIST moves on to the next number, and any other
        // error ends the search.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            auto handle = std::make_unique<Handle>();
            handle->path = path;
            handle->file.reset(fd);
            return TemporaryFile(std::move(handle));
        }
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    // All 65536 names were taken.
    return std::nullopt;
}

const std::string& TemporaryFile::path() const {
    return handle_->path;
}

bool TemporaryFile::WriteAndHold(std::string_view content) {
    if (!handle_->file.valid() || !WriteWhole(handle_->file.get(), content)) {
        return false;
    }
    // The simulated machine has no share modes: the file is held open for reading and read
    // back, as on Windows.
    handle_->file.reset(::open(handle_->path.c_str(), O_RDONLY | O_CLOEXEC));
    return handle_->file.valid() && HoldsContent(handle_->file.get(), content);
}

}  // namespace tv::platform
