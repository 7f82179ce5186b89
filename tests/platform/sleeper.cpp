// A program that just runs: it sleeps for the seconds given (default 60) and then ends with
// exit code 7, so that an exit code 0 shows it was ended from outside.
#include <cstdlib>

#include "tv/platform/clock.h"

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    for (int i = 0; i < seconds * 10; ++i) {
        tv::platform::SleepMs(100);
    }
    return 7;
}
