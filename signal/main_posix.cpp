// TvSignal2 on the simulated machine. Test-only: TV_SIGNAL_TIMINGS shortens the waits
// ("attempts=n,openpause=ms,cycle=ms,responder=ms").

#include <cstdio>
#include <cstdlib>

#include "signal/signal_window.h"

int main() {
    // Traces reach the machine's log as they are printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    tv::SignalTimings timings;
    if (const char* text = std::getenv("TV_SIGNAL_TIMINGS")) {
        timings = tv::ParseSignalTimings(text).value_or(timings);
    }
    return tv::RunSignal(timings);
}
