// logsetup on the simulated machine: the arguments joined by blanks are the command line.

#include <string>

#include "logsetup/setup_dialog.h"

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        commandLine += i > 1 ? " " : "";
        commandLine += argv[i];
    }
    return tv::logsetup::RunLogsetup(commandLine, tv::platform::kSwShowNormal);
}
