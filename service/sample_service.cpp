/*
 * Implements the service object's start and stop, and timing overrides for tests. Start builds the
 * watchdog timer, then the folder watcher's stop event or Windows Sockets and a UDP socket, then
 * the job queue, the worker thread and a work item that sets the stopped event once the stopping
 * flag is set. Stop ends the worker, timer and sockets in that order, waits for the work item,
 * then ends the warden and signal programs.
 */
#include "service/sample_service.h"

#include "core/config/timing_list.h"
#include "service/notification_folder.h"
#include "service/programs_in_session.h"
#include "service/sock_server.h"
#include "tv/platform/boot_mode.h"
#include "tv/platform/clock.h"
#include "tv/platform/wait.h"

namespace tv::service {
namespace {

// GetSystemMetrics(SM_CLEANBOOT): 1 is safe mode without networking.
constexpr uint32_t kSafeModeWithoutNetworking = 1;

}  // namespace

// Fields start at their defaults, so "probe=200" changes only probeWaitMs; the lookup returns null
// for a name not in the table.
std::optional<ServiceTimings> ParseServiceTimings(std::string_view text) {
    ServiceTimings timings;
    const std::pair<std::string_view, uint32_t*> fields[] = {
        {"first", &timings.watchdogFirstMs},
        {"period", &timings.watchdogPeriodMs},
        {"probe", &timings.probeWaitMs},
        {"passes", &timings.binding.passes},
        {"passpause", &timings.binding.passPauseMs},
        {"signalpause", &timings.binding.signalStartPauseMs},
    };
    const bool applied = ApplyTimingList(text, [&](std::string_view name) -> uint32_t* {
        for (const auto& [known, field] : fields) {
            if (known == name) {
                return field;
            }
        }
        return nullptr;
    });
    if (!applied) {
        return std::nullopt;
    }
    return timings;
}

CSampleService::CSampleService(const ServiceTimings& timings)
    : CServiceBase(kServiceName, kAcceptedControls), timings_(timings) {}

CSampleService::~CSampleService() {
    // A start that failed half-way, or a shutdown, leaves these running: end them before the
    // members they use go.
    EndWorker();
    watchdogTimer_.reset();
    // The queued work item holds this object's pointer and loops until the stopping flag is set,
    // so the flag is raised and the stopped event awaited before the object goes.
    if (workItemQueued_) {
        stopping_ = 1;
        stoppedEvent_.WaitFor(platform::kWaitForever);
    }
}

void CSampleService::HandleStart(const std::vector<std::string>&) {
    watchdogMutex_.emplace();
    uint32_t error = 0;
    watchdogTimer_ = platform::ThreadPoolTimer::Create(WatchdogTick, this, error);
    if (!watchdogTimer_) {
        throw error;
    }
    watchdogTimer_->Set(timings_.watchdogFirstMs, timings_.watchdogPeriodMs);

    // Safe mode without networking has no sockets, so the worker watches the notification folder
    // instead of serving UDP.
    const bool folderWatcher = platform::CleanBootMode() == kSafeModeWithoutNetworking;
    workerRecord_ = std::make_unique<WorkerRecord>();
    if (folderWatcher) {
        workerRecord_->stopEvent = std::make_unique<StopSignal>();
    } else {
        sockets_.emplace(2, 0);
        if (!sockets_->started()) {
            throw sockets_->error();
        }
        workerRecord_->socket = std::make_unique<platform::UdpSocket>();
        if (!workerRecord_->socket->valid()) {
            throw workerRecord_->socket->error();
        }
    }
    jobs_ = std::make_unique<JobQueue>([this](const SessionJob& job, const StopSignal& stop) {
        findusersession(job, timings_.binding, stop);
    });
    try {
        // std::thread throws system_error when the thread cannot start; its code is rethrown as
        // the 32-bit error code the dispatcher catches.
        workerThread_ = std::thread([this, folderWatcher] {
            if (folderWatcher) {
                WatchNotificationFolder(*workerRecord_, *jobs_);
            } else {
                SockServer(*workerRecord_, *jobs_);
            }
        });
    } catch (const std::system_error& failure) {
        throw uint32_t(failure.code().value());
    }

    // RunWorkItem frees the record after the procedure returns, and it is freed here only when
    // queuing fails; workItemQueued_ is set only after success, so the destructor waits only for a
    // work item that exists.
    auto* record =
        new WorkItemRecord{[](CSampleService* service) { service->WaitForStopRequest(); }, this};
    if (!platform::QueueWorkItem(RunWorkItem, record, true, error)) {
        delete record;
        throw error;
    }
    workItemQueued_ = true;
}

void CSampleService::WaitForStopRequest() {
    while (stopping_.load() == 0) {
        platform::SleepMs(timings_.stopPollMs);
    }
    stoppedEvent_.Set();
}

void RunWorkItem(void* context) {
    auto* record = static_cast<WorkItemRecord*>(context);
    record->procedure(record->service);
    delete record;
}

// Wakes the worker by its mode's means, the stop event for the folder watcher or an interrupted
// socket for the UDP server, before joining, so the join does not block on the worker's wait.
void CSampleService::EndWorker() {
    if (!workerRecord_) {
        return;
    }
    if (workerRecord_->stopEvent) {
        workerRecord_->stopEvent->Set();
    } else if (workerRecord_->socket) {
        workerRecord_->socket->Interrupt();
    }
    if (workerThread_.joinable()) {
        workerThread_.join();
    }
    workerRecord_.reset();
}

void CSampleService::HandleStop() {
    ReportStatus(platform::ServiceState::StopPending, 0, NextCheckPoint());
    EndWorker();
    // Waits for running ticks, so none meets a closed mutex.
    if (watchdogTimer_) {
        watchdogTimer_->Close();
        watchdogTimer_.reset();
    }
    watchdogMutex_.reset();
    // Only now: ending Windows Sockets fails the probe a tick may still be waiting on, and the
    // tick would take that for a silent program and restart it.
    sockets_.reset();
    // The work item sees the flag within one stopPollMs (1500 ms by default); each stopStepMs
    // (1000 ms) without the stopped event reports StopPending with a new checkpoint.
    stopping_ = 1;
    while (!stoppedEvent_.WaitFor(timings_.stopStepMs)) {
        ReportStatus(platform::ServiceState::StopPending, 0, NextCheckPoint());
    }
    // Session 0 stands for every session: the first of each program on the machine.
    StopWardenInSession(0);
    StopSignalInSession(0);
}

}  // namespace tv::service
