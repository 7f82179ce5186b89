#pragma once

#include <string>

namespace tv::platform {

// Opens a program through the shell with the verb "open", shown, as ShellExecuteEx does, and
// returns once the started program waits for input (within the shell's own limit); the
// program itself is not waited for. Failures are not reported. Texts are UTF-8.
// Simulated machine: the call is recorded in the machine's journal of shell runs
// (`tvmachine shellruns`), and a program that names an existing file (a path, or a tool of the
// system folder) is started as a child, its parameters split at blanks.
void OpenProgramThroughShell(const std::string& program, const std::string& parameters);

}  // namespace tv::platform
