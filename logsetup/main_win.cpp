// logsetup on Windows: the whole command line and the show command go to the program.

#include <windows.h>

#include "logsetup/setup_dialog.h"
#include "wide_text_win.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int showCommand) {
    return tv::logsetup::RunLogsetup(tv::platform::win::Narrow(commandLine), showCommand);
}
