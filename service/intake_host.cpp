/*
 * Runs the intake on its own thread until the stop signal is set, then wakes that thread and waits
 * for it to end. In safe mode without networking, the intake watches a notification folder and
 * needs a stop event. Otherwise it serves UDP and needs Windows Sockets and a socket. Either way
 * it feeds a JobQueue that runs findusersession for each job. The console command line supplies
 * the job timings.
 */
#include "service/intake_host.h"

#include <charconv>
#include <thread>

#include "service/job_queue.h"
#include "service/notification_folder.h"
#include "service/sock_server.h"
#include "service/worker_record.h"
#include "tv/platform/boot_mode.h"

namespace tv::service {
namespace {

// GetSystemMetrics(SM_CLEANBOOT): 1 is safe mode without networking.
constexpr uint32_t kSafeModeWithoutNetworking = 1;
constexpr uint32_t kStopPollMs = 1000;

std::optional<uint32_t> ParseNumber(const std::string& text) {
    uint32_t value = 0;
    // from_chars rejects an empty text, a sign, a value above the uint32_t range and, through the
    // end check, any trailing character. So "250ms" and "4294967296" both fail.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

int RunIntake(const BindingTimings& timings, const StopSignal& stop) {
    const bool folderWatcher = platform::CleanBootMode() == kSafeModeWithoutNetworking;
    // Declared first, so Windows Sockets end only after the socket is closed.
    std::optional<platform::SocketsStartup> sockets;
    // Declared before `jobs` and `intake`, so it is destroyed after both, once the thread has been
    // joined.
    WorkerRecord worker;
    if (folderWatcher) {
        worker.stopEvent = std::make_unique<StopSignal>();
    } else {
        sockets.emplace(2, 0);
        worker.socket = std::make_unique<platform::UdpSocket>();
    }
    JobQueue jobs([&timings](const SessionJob& job, const StopSignal& jobStop) {
        findusersession(job, timings, jobStop);
    });
    std::thread intake([&] {
        if (folderWatcher) {
            WatchNotificationFolder(worker, jobs);
        } else {
            SockServer(worker, jobs);
        }
    });
    // The stop signal is checked once a second. The loop body is empty because WaitFor does the
    // waiting.
    while (!stop.WaitFor(kStopPollMs)) {
    }
    // Ending the intake thread: the folder watcher sees its stop event, and the UDP server's wait
    // returns kFailed through the socket's interrupt event.
    if (folderWatcher) {
        worker.stopEvent->Set();
    } else {
        worker.socket->Interrupt();
    }
    // Only after this join do the captured references go out of use. After that, `jobs` ends its
    // running job, then `worker` and finally `sockets` are destroyed.
    intake.join();
    return 0;
}

std::optional<BindingTimings> ParseConsoleCommandLine(const std::vector<std::string>& args) {
    if (args.empty() || args[0] != "-console") {
        return std::nullopt;
    }
    BindingTimings timings = kBindingTimings;
    // Options come in name and value pairs after "-console", so the count must be odd:
    // {"-console", "--passes", "3"} has 3 entries and sets passes to 3.
    if (args.size() % 2 != 1) {
        return std::nullopt;
    }
    for (size_t i = 1; i < args.size(); i += 2) {
        // The value is parsed before the name is checked, so a bad number fails even under an
        // unknown name. A repeated option keeps its last value.
        auto value = ParseNumber(args[i + 1]);
        if (!value) {
            return std::nullopt;
        }
        if (args[i] == "--passes") {
            timings.passes = *value;
        } else if (args[i] == "--pass-pause-ms") {
            timings.passPauseMs = *value;
        } else if (args[i] == "--signal-pause-ms") {
            timings.signalStartPauseMs = *value;
        } else {
            return std::nullopt;
        }
    }
    return timings;
}

}  // namespace tv::service
