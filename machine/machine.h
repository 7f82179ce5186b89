#pragma once

// The simulated machine behind the Linux backend: a directory named by TV_MACHINE. The posix
// backend, tvmachine and the machine's other tools use it; portable code never sees it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tv::machine {

// $TV_MACHINE; ends the process with a clear message when it is not set, since nothing of the
// suite can run without a machine.
const std::string& MachineDir();

// MachineDir() + "/" + relative.
std::string MachinePath(std::string_view relative);

// Whole-file read; nothing when the file is missing or unreadable.
std::optional<std::string> ReadMachineFile(const std::string& path);

// Replaces the file by write-then-rename, so that concurrent readers see the old or the new
// content, never a torn one. Creates missing parent folders.
bool WriteMachineFile(const std::string& path, std::string_view content);

// The session this process runs in: $TV_SESSION, set by whoever started it in that session;
// without it the process is a service in session 0.
uint32_t ProcessSession();

// A machine property from $TV_MACHINE/machine/NAME (loopback, windows_version, ...).
std::optional<std::string> MachineProperty(std::string_view name);

}  // namespace tv::machine
