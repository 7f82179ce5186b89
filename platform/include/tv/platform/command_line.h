#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tv::platform {

// One argument in the form the Windows command-line parser (CommandLineToArgvW, the C
// runtime) reads back unchanged: plain when it has no blank, tab or quote, else in double
// quotes with quotes and the backslashes before them escaped.
std::string QuoteArgument(std::string_view argument);

// The program path, always in double quotes (a path with blanks then names the same file),
// and its arguments quoted where needed, as one command line.
std::string BuildCommandLine(std::string_view program, const std::vector<std::string>& args);

// The command line after the program's name as a program's entry hands it on, in UTF-8.
#ifdef _WIN32
// wWinMain's own text (UTF-16); null counts as empty.
std::string EntryCommandLine(const wchar_t* commandLine);
#endif
// main's arguments joined by blanks (the simulated machine's programs).
std::string EntryCommandLine(int argc, char** argv);

}  // namespace tv::platform
