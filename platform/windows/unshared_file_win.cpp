/*
 * Reads up to maxBytes of a file opened with no sharing, so no other open of that file can succeed
 * while it is read.
 */
#include "tv/platform/unshared_file.h"

#include <windows.h>

#include "scoped_handle_win.h"
#include "wide_text_win.h"

namespace tv::platform {

std::optional<std::vector<uint8_t>> ReadFileUnshared(const std::string& path, size_t maxBytes) {
    const std::wstring wide = win::Wide(path);
    win::OwnedHandle file(::CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return std::nullopt;
    }
    // One ReadFile call fills at most maxBytes, and the vector is then cut to the count actually
    // read. A file longer than maxBytes yields only its first maxBytes bytes.
    std::vector<uint8_t> bytes(maxBytes);
    DWORD read = 0;
    if (!::ReadFile(file.get(), bytes.data(), DWORD(maxBytes), &read, nullptr)) {
        return std::nullopt;
    }
    bytes.resize(read);
    return bytes;
}

}  // namespace tv::platform
