// tolvane2_service on the simulated machine: the Windows program's command line. Test-only:
// TV_SERVICE_TIMINGS shortens the watchdog's and the binding job's waits.
#include <cstdlib>
#include <string>
#include <vector>

#include "service/service_command_line.h"

int main(int argc, char** argv) {
    tv::service::ServiceTimings timings;
    if (const char* text = std::getenv("TV_SERVICE_TIMINGS")) {
        timings = tv::service::ParseServiceTimings(text).value_or(timings);
    }
    return tv::service::RunServiceCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                                              timings);
}
