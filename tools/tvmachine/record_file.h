#pragma once

// The machine's record files (event log, actions, tool runs): whole lines appended under an
// exclusive flock of the file and read under a shared one, so no reader sees a torn line.

#include <string>
#include <string_view>

namespace tv::tvmachine {

// Prints the file $TV_MACHINE/NAME; a missing file prints nothing. Exit code 0.
int PrintRecordFile(std::string_view name);

// Appends one line (a line feed is added) to $TV_MACHINE/NAME.
bool AppendRecordLine(std::string_view name, std::string_view line);

}  // namespace tv::tvmachine
