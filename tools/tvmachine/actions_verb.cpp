/*
 * Prints one journal record file for each of two verbs: workstation actions and shell runs. Any
 * extra argument prints the usage text and gives exit code 2.
 */
#include "machine/machine_journal.h"
#include "machine/workstation_actions.h"
#include "record_file.h"
#include "verbs.h"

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
    return PrintJournal(args, machine::kWorkstationActionsFile);
}

int ShellRunsVerb(const Args& args) {
    return PrintJournal(args, machine::kShellRunsFile);
}

}  // namespace tv::tvmachine
