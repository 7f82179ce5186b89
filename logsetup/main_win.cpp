// logsetup on Windows: the whole command line and the show command go to the program.

#include <windows.h>

#include "logsetup/setup_dialog.h"
#include "tv/platform/command_line.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int showCommand) {
    return tv::logsetup::RunLogsetup(tv::platform::EntryCommandLine(commandLine), showCommand);
}
