#include "record_file.h"
#include "verbs.h"
#include "workstation_actions_posix.h"

namespace tv::tvmachine {

int ActionsVerb(const Args& args) {
    if (!args.empty()) {
        PrintUsage(stderr);
        return 2;
    }
    return PrintRecordFile(platform::posix::kWorkstationActionsFile);
}

}  // namespace tv::tvmachine
