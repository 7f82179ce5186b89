#include "machine_journal_posix.h"
#include "record_file.h"
#include "verbs.h"
#include "workstation_actions_posix.h"

namespace tv::tvmachine {
namespace {

int PrintJournal(const Args& args, const char* file) {
    if (!args.empty()) {
        PrintUsage(stderr);
        return 2;
    }
    return PrintRecordFile(file);
}

}  // namespace

int ActionsVerb(const Args& args) {
    return PrintJournal(args, platform::posix::kWorkstationActionsFile);
}

int ShellRunsVerb(const Args& args) {
    return PrintJournal(args, platform::posix::kShellRunsFile);
}

}  // namespace tv::tvmachine
