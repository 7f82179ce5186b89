// logsetup on the simulated machine: the arguments joined by blanks are the command line.

#include "logsetup/setup_dialog.h"
#include "tv/platform/command_line.h"

int main(int argc, char** argv) {
    return tv::logsetup::RunLogsetup(tv::platform::EntryCommandLine(argc, argv),
                                     tv::platform::kSwShowNormal);
}
