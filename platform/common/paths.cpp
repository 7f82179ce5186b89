/*
 * Builds the product's folder and file paths from the program-files folder and from this program's
 * own path, using the platform's separator.
 */
#include "tv/platform/paths.h"

namespace tv::platform {

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    // An empty folder yields the name alone. A folder that already ends in the separator gets no
    // second one.
    if (!path.empty() && path.back() != PathSeparator()) {
        path.push_back(PathSeparator());
    }
    path.append(name);
    return path;
}

std::optional<std::string> ProductFolder() {
    auto programFiles = ProgramFilesFolder();
    if (!programFiles) {
        return std::nullopt;
    }
    return JoinPath(JoinPath(*programFiles, "Vonel"), "tolvane2");
}

std::optional<std::string> ProductIniPath() {
    auto folder = ProductFolder();
    if (!folder) {
        return std::nullopt;
    }
    return JoinPath(*folder, "tolvane2.ini");
}

std::string OwnExecutableFolder() {
    std::string path = OwnExecutablePath();
    const size_t cut = path.rfind(PathSeparator());
    // A path without a separator has no folder part, so the result is the empty string.
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string OwnIniPath() {
    std::string path = OwnExecutablePath();
    const size_t dot = path.rfind('.');
    const size_t separator = path.rfind(PathSeparator());
    // Only a dot after the last separator starts an extension, so a dot in a folder name stays.
    // "prog.exe" becomes "prog.ini", and a file name without a dot just gains ".ini".
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) {
        path.erase(dot);
    }
    return path + ".ini";
}

}  // namespace tv::platform
