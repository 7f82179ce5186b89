/*
 * Records the open request in the current session's shell-runs journal, then starts the program as
 * a child process with the parameters split into arguments.
 */
#include "tv/platform/shell_open.h"

#include <sstream>
#include <vector>

#include "machine/machine_journal.h"
#include "tv/platform/paths.h"
#include "tv/platform/processes.h"
#include "tv/platform/session_self.h"

namespace tv::platform {

void OpenProgramThroughShell(const std::string& program, const std::string& parameters) {
    machine::AppendJournalRecord(machine::kShellRunsFile, CurrentSessionId(),
                                 {"open", program, parameters});
    std::string path = program;
    // A program not found as given is looked for in the system folder. If it is missing there too,
    // nothing starts, but the journal record has already been written.
    if (!FileExists(path)) {
        path = JoinPath(SystemFolder(), program);
        if (!FileExists(path)) {
            return;
        }
    }
    std::vector<std::string> args;
    std::istringstream words(parameters);
    // Parameters are split on whitespace only, so a quoted argument that contains spaces becomes
    // several words.
    for (std::string word; words >> word;) {
        args.push_back(word);
    }
    StartChildProcess(path, args);
}

}  // namespace tv::platform
