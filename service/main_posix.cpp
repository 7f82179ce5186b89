// tolvane2_service on the simulated machine. Until the service framework runs it, "-console"
// runs the intake and the binding jobs in the foreground until SIGTERM or SIGINT.
#include <signal.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "service/intake_host.h"

namespace {

constexpr char kUsage[] =
    "usage: tolvane2_service -console [--passes N] [--pass-pause-ms MS] [--signal-pause-ms MS]\n";

}  // namespace

int main(int argc, char** argv) {
    auto timings =
        tv::service::ParseConsoleCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!timings) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Blocked in every thread, so only the main thread's sigwait takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    tv::service::StopSignal stop;
    std::thread intake([&] { tv::service::RunIntake(*timings, stop); });
    int received = 0;
    sigwait(&stopSignals, &received);
    stop.Set();
    intake.join();
    return 0;
}
