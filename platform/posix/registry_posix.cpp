/*
 * Emulates the HKLM registry hive as folders and files under the machine's directory. Open turns a
 * backslash path into a folder, refusing any segment that could leave it, and keeps that folder
 * and the requested access in the handle. Reads turn the stored text back into the bytes of the
 * value, while writes need all access and replace the whole file.
 */
#include "tv/platform/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>

#include "../common/utf16_text.h"
#include "base/ascii_text.h"
#include "machine/machine.h"

namespace tv::platform {

// A key is the folder $TV_MACHINE/registry/HKLM/<segments, lower-cased>; a value is the file
// <value name, lower-cased> in it holding "REG_SZ\n<utf-8 text>" or "REG_QWORD\n<decimal>".
struct RegistryKey::Handle {
    std::string folder;
    RegistryAccess access;
};

namespace {

// A name becomes one path segment: names that would leave the folder are refused.
std::optional<std::string> SegmentName(std::string_view name) {
    // The two-character view makes NUL one of the searched characters, since a plain literal would
    // end before it; a slash or NUL would split or cut the path.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
        return std::nullopt;
    }
    // Lower-casing makes differently cased spellings of one name reach the same file.
    return LowerAscii(name);
}

std::optional<std::string> KeyFolder(std::string_view path) {
    std::string folder = machine::MachinePath("registry/HKLM");
    // E.g. "Software\\Foo" gives .../registry/HKLM/software/foo. An empty path is the root itself;
    // a leading or doubled backslash yields an empty segment and fails, while a single trailing
    // backslash leaves an empty rest and ends the loop.
    while (!path.empty()) {
        const size_t cut = path.find('\\');
        auto segment = SegmentName(path.substr(0, cut));
        if (!segment) {
            return std::nullopt;
        }
        folder += "/" + *segment;
        path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
    }
    return folder;
}

bool IsFolder(const std::string& path) {
    // A missing path or anything that is not a directory counts as no key.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The bytes Windows would store for the value.
std::optional<std::vector<uint8_t>> StoredData(std::string_view file) {
    // The first line names the type; a file without any newline is not a value.
    const size_t lineEnd = file.find('\n');
    if (lineEnd == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view type = file.substr(0, lineEnd);
    std::string_view payload = file.substr(lineEnd + 1);
    std::vector<uint8_t> data;
    if (type == "REG_SZ") {
        // The text becomes UTF-16 with its terminating NUL unit, each unit low byte first; e.g.
        // "A" becomes 41 00 00 00.
        for (char16_t unit : text::ToUtf16(payload) + u'\0') {
            data.push_back(uint8_t(unit));
            data.push_back(uint8_t(unit >> 8));
        }
        return data;
    }
    if (type == "REG_QWORD") {
        // Trailing line ends are stripped, so a number followed by a newline or CRLF still parses.
        while (!payload.empty() && (payload.back() == '\n' || payload.back() == '\r')) {
            payload.remove_suffix(1);
        }
        int64_t value = 0;
        // The decimal is tried as signed, then unsigned, so both -1 and 18446744073709551615 are
        // accepted and both become eight 0xFF bytes; any leftover character rejects the value.
        auto [end, error] = std::from_chars(payload.data(), payload.data() + payload.size(), value);
        if (error != std::errc() || end != payload.data() + payload.size()) {
            uint64_t unsignedValue = 0;
            auto [uend, uerror] =
                std::from_chars(payload.data(), payload.data() + payload.size(), unsignedValue);
            if (uerror != std::errc() || uend != payload.data() + payload.size()) {
                return std::nullopt;
            }
            value = int64_t(unsignedValue);
        }
        // Eight bytes, least significant first.
        for (int i = 0; i < 8; ++i) {
            data.push_back(uint8_t(uint64_t(value) >> (8 * i)));
        }
        return data;
    }
    return std::nullopt;
}

// Writes go only to a key opened with all access that still exists: a late write must not
// bring back a key that was deleted meanwhile.
std::optional<std::string> WritablePath(const std::string& folder, RegistryAccess access,
                                        std::string_view name) {
    auto file = SegmentName(name);
    if (!file || access != RegistryAccess::All || !IsFolder(folder)) {
        return std::nullopt;
    }
    return folder + "/" + *file;
}

}  // namespace

RegistryKey::RegistryKey(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&&) noexcept = default;
RegistryKey::~RegistryKey() = default;

std::optional<RegistryKey> RegistryKey::Open(std::string_view path, RegistryAccess access,
                                             RegistryView) {
    // Opening never creates a key: the folder must already exist.
    auto folder = KeyFolder(path);
    if (!folder || !IsFolder(*folder)) {
        return std::nullopt;
    }
    return RegistryKey(std::make_unique<Handle>(Handle{*folder, access}));
}

std::optional<std::vector<uint8_t>> RegistryKey::ReadData(std::string_view name,
                                                          size_t maxBytes) const {
    auto file = SegmentName(name);
    if (!file) {
        return std::nullopt;
    }
    auto content = machine::ReadMachineFile(handle_->folder + "/" + *file);
    if (!content) {
        return std::nullopt;
    }
    auto data = StoredData(*content);
    // A value larger than maxBytes is refused whole rather than cut short.
    if (!data || data->size() > maxBytes) {
        return std::nullopt;
    }
    return data;
}

bool RegistryKey::WriteString(std::string_view name, std::string_view value) {
    auto path = WritablePath(handle_->folder, handle_->access, name);
    // The whole file is replaced, so writing a string over a QWORD value also changes its type.
    return path && machine::WriteMachineFile(*path, "REG_SZ\n" + std::string(value));
}

bool RegistryKey::WriteQword(std::string_view name, int64_t value) {
    auto path = WritablePath(handle_->folder, handle_->access, name);
    return path && machine::WriteMachineFile(*path, "REG_QWORD\n" + std::to_string(value));
}

bool RegistryKey::DeleteValue(std::string_view name) {
    auto path = WritablePath(handle_->folder, handle_->access, name);
    // Succeeds only if the file existed and unlink removed it.
    return path && ::unlink(path->c_str()) == 0;
}

}  // namespace tv::platform
