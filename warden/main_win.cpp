// TvWarden2 on Windows: the program is the same on both backends (warden_window.cpp).

#include <windows.h>

#include "tv/platform/command_line.h"
#include "warden/warden_window.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    return tv::RunWarden(tv::platform::EntryCommandLine(commandLine), tv::WardenTimings{});
}
