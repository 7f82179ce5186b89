/*
 * Maps a registry path under HKLM to folders and files below the machine's registry/HKLM folder,
 * with one lower-cased folder per backslash-separated segment. KeyFolder validates each segment.
 * ValueFile adds the lower-cased value name as a file in that folder, and CreateKey makes the
 * whole folder chain.
 */
#include "machine_registry.h"

#include <filesystem>

#include "base/ascii_text.h"
#include "machine/machine.h"
#include "machine/machine_sessions.h"

namespace tv::tvmachine {
namespace {

bool IsUsableName(std::string_view name) {
    // Refuses empty segments (from a doubled or trailing backslash), . and .., and any slash or
    // NUL, so that each segment is one plain folder name.
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string_view WithoutRootName(std::string_view key) {
    for (std::string_view root : {"hklm\\", "hkey_local_machine\\"}) {
        // The root name matches in any case, as in HKEY_LOCAL_MACHINE\Software. A key without a
        // root name is taken as already relative to HKLM.
        if (key.size() >= root.size() && LowerAscii(key.substr(0, root.size())) == root) {
            return key.substr(root.size());
        }
    }
    return key;
}

}  // namespace

std::optional<std::string> KeyFolder(std::string_view key) {
    key = WithoutRootName(key);
    std::string folder = machine::MachinePath("registry/HKLM");
    while (true) {
        size_t slash = key.find('\\');
        std::string_view segment = key.substr(0, slash);
        if (!IsUsableName(segment)) {
            return std::nullopt;
        }
        folder += '/';
        // Lower-cased so that Software and SOFTWARE reach the same folder; for example,
        // HKLM\Software\Foo gives registry/HKLM/software/foo.
        folder += LowerAscii(segment);
        if (slash == std::string_view::npos) {
            return folder;
        }
        key = key.substr(slash + 1);
    }
}

std::optional<std::string> ValueFile(std::string_view key, std::string_view value) {
    auto folder = KeyFolder(key);
    if (!folder || !IsUsableName(value)) {
        return std::nullopt;
    }
    return *folder + "/" + LowerAscii(value);
}

bool CreateKey(std::string_view key) {
    auto folder = KeyFolder(key);
    std::error_code ec;
    // create_directories returns false when the folder already exists, so a false return with no
    // error also counts as success.
    return folder && (std::filesystem::create_directories(*folder, ec) || !ec);
}

}  // namespace tv::tvmachine
