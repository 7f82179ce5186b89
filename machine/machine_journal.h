#pragma once

// Journals of the simulated machine: files under $TV_MACHINE to which processes append one
// record per line, "<unix seconds>\t<session>\t<fields joined by tabs>", under the file's
// flock, so that tests and tvmachine see every call whole. Internal to the posix backend and
// tvmachine.

#include <cstdint>
#include <string>
#include <vector>

namespace tv::machine {

// Control characters in the fields become blanks, so no text can start a forged record.
bool AppendJournalRecord(const char* file, uint32_t session,
                         const std::vector<std::string>& fields);

// Programs opened through the shell ("open", program, parameters) and taskkill runs
// ("taskkill", its arguments joined by blanks).
inline constexpr char kShellRunsFile[] = "shellruns";

}  // namespace tv::machine
