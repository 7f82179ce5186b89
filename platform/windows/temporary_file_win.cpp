/*
 * Creates a uniquely named file in the temp folder, writes content into it, then keeps it open for
 * reading only so others can read but not change it. The heap Handle holds both path forms and the
 * open file; destroying it closes the file and deletes it from disk. Create opens the writer, and
 * WriteAndHold swaps it for the reader.
 */
#include "tv/platform/temporary_file.h"

#include <windows.h>

#include <vector>

#include "scoped_handle_win.h"
#include "wide_text_win.h"

namespace tv::platform {

struct TemporaryFile::Handle {
    std::wstring widePath;
    std::string path;
    win::OwnedHandle file;

    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // Closed first because the file was opened without delete sharing, which would make
    // DeleteFileW fail while it stays open.
    ~Handle() {
        file.reset();
        ::DeleteFileW(widePath.c_str());
    }
};

namespace {

bool WriteWhole(HANDLE file, std::string_view content) {
    while (!content.empty()) {
        DWORD written = 0;
        // Each write takes at most MAXDWORD bytes, so 5 GiB goes as 4294967295 bytes and then the
        // rest; a zero-byte write counts as failure so the loop cannot spin.
        const DWORD chunk = content.size() > MAXDWORD ? MAXDWORD : DWORD(content.size());
        if (!::WriteFile(file, content.data(), chunk, &written, nullptr) || written == 0) {
            return false;
        }
        content.remove_prefix(written);
    }
    return true;
}

bool HoldsContent(HANDLE file, std::string_view content) {
    LARGE_INTEGER size{};
    // Sizes must match exactly; the reopened handle starts at offset 0, so the reads cover the
    // whole file.
    if (!::GetFileSizeEx(file, &size) || uint64_t(size.QuadPart) != content.size()) {
        return false;
    }
    std::vector<char> read(content.size());
    size_t done = 0;
    while (done < read.size()) {
        DWORD got = 0;
        const size_t left = read.size() - done;
        const DWORD chunk = left > MAXDWORD ? MAXDWORD : DWORD(left);
        // got == 0 means the file ended early.
        if (!::ReadFile(file, read.data() + done, chunk, &got, nullptr) || got == 0) {
            return false;
        }
        done += got;
    }
    return std::string_view(read.data(), read.size()) == content;
}

}  // namespace

TemporaryFile::TemporaryFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
TemporaryFile::TemporaryFile(TemporaryFile&&) noexcept = default;
TemporaryFile& TemporaryFile::operator=(TemporaryFile&&) noexcept = default;
TemporaryFile::~TemporaryFile() = default;

std::optional<TemporaryFile> TemporaryFile::Create(std::string_view prefix) {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    // GetTempPathW returns the needed size when the buffer is too small, so a length over MAX_PATH
    // means the path did not fit.
    if (length == 0 || length > MAX_PATH) {
        return std::nullopt;
    }
    wchar_t name[MAX_PATH];
    // With 0 as the unique number, the call itself creates the empty file, which CREATE_ALWAYS
    // below reopens with no sharing.
    if (::GetTempFileNameW(folder, win::Wide(prefix).c_str(), 0, name) == 0) {
        return std::nullopt;
    }
    auto handle = std::make_unique<Handle>();
    handle->widePath = name;
    handle->path = win::Narrow(name);
    *handle->file.receive() = ::CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!handle->file) {
        return std::nullopt;
    }
    return TemporaryFile(std::move(handle));
}

const std::string& TemporaryFile::path() const {
    return handle_->path;
}

bool TemporaryFile::WriteAndHold(std::string_view content) {
    if (!handle_->file || !WriteWhole(handle_->file.get(), content)) {
        return false;
    }
    // A handle with write access would keep readers that share only reading out, so the
    // writer is closed and a reader that shares only reading takes its place; what it reads
    // back proves that nothing changed the file in between.
    handle_->file.reset();
    *handle_->file.receive() =
        ::CreateFileW(handle_->widePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle_->file && HoldsContent(handle_->file.get(), content);
}

}  // namespace tv::platform
