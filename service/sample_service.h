#pragma once

// The logon service's one service object: on start the watchdog timer, the worker (the UDP
// server, or the notification-folder watcher in safe mode) and the work item that tells the
// stop when the service may end; on stop all of them and then the per-session programs; the
// session-change handler and the watchdog's tick.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "service/job_queue.h"
#include "service/service_base.h"
#include "service/session_binding_job.h"
#include "service/stop_signal.h"
#include "service/worker_record.h"
#include "tv/platform/thread_pool.h"
#include "tv/platform/udp_socket.h"

namespace tv::service {

inline constexpr std::string_view kServiceName = "Tolvane2 Service";
// STOP, SHUTDOWN and SESSIONCHANGE.
inline constexpr uint32_t kAcceptedControls = 0x85;

struct ServiceTimings {
    uint32_t watchdogFirstMs = 15000;
    uint32_t watchdogPeriodMs = 10000;
    uint32_t watchdogMutexWaitMs = 2500;
    uint32_t probeWaitMs = 5500;
    uint32_t signalRestartPauseMs = 2000;  // after TvSignal2 was restarted
    uint32_t stopStepMs = 1000;            // the stop's wait for the work item, per report
    uint32_t stopPollMs = 1500;            // the work item's look at the stopping flag
    BindingTimings binding;
};

// "first=MS,period=MS,probe=MS,passes=N,passpause=MS,signalpause=MS": shorter waits for tests;
// a name left out keeps its value. Nothing for malformed text.
std::optional<ServiceTimings> ParseServiceTimings(std::string_view text);

// Whether a session's LogonTime is old (or far enough ahead) for the watchdog to probe it:
// more than 10 seconds from now.
bool IsStampSettled(int64_t logonTime, int64_t now);

class CSampleService : public CServiceBase {
  public:
    // Throws the error code when the stopped event cannot be made.
    explicit CSampleService(const ServiceTimings& timings = {});
    ~CSampleService() override;

    uint32_t HandleSessionChange(uint32_t eventType, uint32_t session) override;
    // Throws the code of every creation that fails (timer, Windows Sockets, socket, worker
    // thread, work item), so a start never runs half-built; the destructor ends what it left.
    void HandleStart(const std::vector<std::string>& args) override;
    // The watchdog timer is closed (waiting for a running tick) and its mutex dropped before
    // Windows Sockets end, so a stop during a tick's probe restarts nothing.
    void HandleStop() override;

    // The watchdog's work in one tick.
    void WatchSessions();
    // The long work item: sets the stopped event once the stopping flag is set.
    void WaitForStopRequest();

  private:
    // Ends the worker through its record and frees the record.
    void EndWorker();

    ServiceTimings timings_;
    std::atomic<int32_t> stopping_{0};
    StopSignal stoppedEvent_;
    std::unique_ptr<platform::ThreadPoolTimer> watchdogTimer_;
    std::optional<std::timed_mutex> watchdogMutex_;
    std::optional<platform::SocketsStartup> sockets_;
    std::unique_ptr<WorkerRecord> workerRecord_;
    std::unique_ptr<JobQueue> jobs_;
    std::thread workerThread_;
    bool workItemQueued_ = false;
};

// The watchdog timer's callback; the context is the service object.
void WatchdogTick(void* context);

// The work-item procedure; the context is a heap record {procedure, object}, freed here.
struct WorkItemRecord {
    void (*procedure)(CSampleService* service);
    CSampleService* service;
};
void RunWorkItem(void* context);

}  // namespace tv::service
