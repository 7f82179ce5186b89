/*
 * Turns each run of the simulated icacls.exe or wevtutil.exe into one tab-separated line that is
 * appended to the toolruns record file, and prints that file back for the toolruns verb.
 */
#include "system_tools.h"

#include "record_file.h"

namespace tv::tvmachine {
namespace {

constexpr char kToolRunsFile[] = "toolruns";

// Control characters would split or forge records.
std::string Blanked(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Bytes below 0x20, among them tab and newline, become spaces, so "a\tb" is stored as "a
        // b"; bytes from 0x80 up stay as they are because of the unsigned cast.
        if (static_cast<unsigned char>(c) < 0x20) {
            c = ' ';
        }
    }
    return out;
}

}  // namespace

int RecordToolRun(std::string_view tool, const Args& args, int exitCode) {
    std::string line(tool);
    line += '\t';
    line += std::to_string(exitCode);
    for (auto arg : args) {
        line += '\t';
        line += Blanked(arg);
    }
    AppendRecordLine(kToolRunsFile, line);
    return exitCode;
}

int ToolrunsVerb(const Args& args) {
    if (!args.empty()) {
        PrintUsage(stderr);
        return 2;
    }
    return PrintRecordFile(kToolRunsFile);
}

}  // namespace tv::tvmachine
