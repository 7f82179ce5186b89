// TvWarden2 on the simulated machine. Test-only: TV_WARDEN_TIMINGS shortens the waits
// ("first=ms,next=ms,pause=ms,probe=ms,attempts=n,openpause=ms,exchange=ms").

#include <cstdio>
#include <cstdlib>

#include "tv/platform/command_line.h"
#include "warden/warden_window.h"

int main(int argc, char** argv) {
    // Traces reach the machine's log as they are printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    tv::WardenTimings timings;
    if (const char* text = std::getenv("TV_WARDEN_TIMINGS")) {
        timings = tv::ParseWardenTimings(text).value_or(timings);
    }
    return tv::RunWarden(tv::platform::EntryCommandLine(argc, argv), timings);
}
