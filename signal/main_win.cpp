// TvSignal2 on Windows: the program is the same on both backends (signal_window.cpp).

#include <windows.h>

#include "signal/signal_window.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return tv::RunSignal(tv::SignalTimings{});
}
