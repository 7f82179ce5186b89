#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tv::platform {

// Paths are UTF-8 text in the form of the backend ("C:\..." on Windows, "/..." on the simulated
// machine). Portable code builds them only with these functions.

// "\" on Windows, "/" on the simulated machine.
char PathSeparator();

// folder + separator + name (no separator doubled when the folder already ends in one).
std::string JoinPath(std::string_view folder, std::string_view name);

// The Program Files folder as the shell reports it (simulated machine:
// $TV_MACHINE/programfiles); nothing when it cannot be resolved.
std::optional<std::string> ProgramFilesFolder();

// The product folder "Vonel\tolvane2" under Program Files, and its INI file "tolvane2.ini".
// Use these rather than spelling the names: the simulated machine's file names keep their case.
std::optional<std::string> ProductFolder();
std::optional<std::string> ProductIniPath();

// Full path of the running program, its folder, and the program's own INI file (the path with
// its extension replaced by ".ini", or ".ini" appended when it has none).
std::string OwnExecutablePath();
std::string OwnExecutableFolder();
std::string OwnIniPath();

// The Windows system folder ("...\System32"; simulated machine: $TV_MACHINE/system, where
// `tvmachine create` puts its taskkill.exe, icacls.exe and wevtutil.exe), where system tools
// are started from by full path.
std::string SystemFolder();

// True when the path names an existing file (not a folder).
bool FileExists(std::string_view path);

}  // namespace tv::platform
