/*
 * Connects one service object, held in a process-wide pointer, to the service manager.
 * ServiceEntry registers HandleServiceControl and runs the start; the handler routes each control
 * to a Dispatch function, which reports a pending state, calls the object's virtual operation and
 * reports the result, or on a thrown code writes an error event and reports the state to fall back
 * to. Reports go through a replaceable sink and take checkpoints from one counter for the process.
 */
#include "service/service_base.h"

#include <atomic>
#include <cstdio>

#include "tv/platform/event_log.h"

namespace tv::service {
namespace {

using platform::ServiceState;

constexpr char kEventSource[] = "TvWarden";
// The event text's buffer, in characters with the terminator.
constexpr size_t kEventTextChars = 260;

CServiceBase* g_service = nullptr;
std::atomic<uint32_t> g_checkPoint{1};
StatusReportSink g_sink = platform::ReportServiceStatus;

}  // namespace

CServiceBase::CServiceBase(std::string_view serviceName, uint32_t controlsAccepted)
    : serviceName_(serviceName) {
    status_.serviceType = platform::kServiceWin32OwnProcess;
    status_.currentState = ServiceState::StartPending;
    status_.controlsAccepted = controlsAccepted;
}

CServiceBase::~CServiceBase() = default;

uint32_t CServiceBase::HandleReserved() {
    return 0;
}
uint32_t CServiceBase::HandleSessionChange(uint32_t, uint32_t) {
    return 0;
}
void CServiceBase::HandleStart(const std::vector<std::string>&) {}
void CServiceBase::HandleStop() {}
void CServiceBase::HandlePause() {}
void CServiceBase::HandleContinue() {}
void CServiceBase::HandleShutdown() {}

// The object keeps its last status, so each report changes only these four fields; the sink's
// result is ignored.
void CServiceBase::ReportStatus(ServiceState state, uint32_t exitCode, uint32_t checkPoint) {
    status_.currentState = state;
    status_.win32ExitCode = exitCode;
    status_.checkPoint = checkPoint;
    status_.waitHint = 0;
    g_sink(statusHandle, status_);
}

void SetServiceInstance(CServiceBase* service) {
    g_service = service;
}

// Post-increment: the first call returns 1, the next 2, and so on.
uint32_t NextCheckPoint() {
    return g_checkPoint++;
}

void SetStatusReportSink(StatusReportSink sink) {
    g_sink = sink;
}

void ServiceEntry(const std::vector<std::string>& args) {
    uint32_t error = 0;
    // The handle is stored before DispatchStart, since each status report is sent with it.
    g_service->statusHandle = platform::RegisterServiceControlHandler(
        g_service->ServiceName(), HandleServiceControl, nullptr, error);
    if (g_service->statusHandle == 0) {
        throw error;
    }
    DispatchStart(args);
}

uint32_t HandleServiceControl(uint32_t control, uint32_t eventType, const void* eventData, void*) {
    switch (control) {
        case platform::kServiceControlStop:
            DispatchStop();
            return 0;
        case platform::kServiceControlPause:
            DispatchPause();
            return 0;
        case platform::kServiceControlContinue:
            DispatchContinue();
            return 0;
        case platform::kServiceControlInterrogate:
            return 0;
        case platform::kServiceControlShutdown:
            DispatchShutdown();
            return 0;
        case platform::kServiceControlSessionChange:
            // The session id is read from the event data, which must point to a session-change
            // record for this control.
            return g_service->HandleSessionChange(
                eventType, static_cast<const platform::SessionChangeData*>(eventData)->sessionId);
        default:
            // Any control not listed is answered with the call-not-implemented code.
            return platform::kErrorCallNotImplemented;
    }
}

void DispatchStart(const std::vector<std::string>& args) {
    // A successful start reports Running with checkpoint 0; a thrown code ends in Stopped with
    // that code as exit code, any other exception in Stopped with exit code 0.
    g_service->ReportStatus(ServiceState::StartPending, 0, NextCheckPoint());
    try {
        g_service->HandleStart(args);
        g_service->ReportStatus(ServiceState::Running, 0, 0);
    } catch (uint32_t error) {
        ReportFailure("Service Start", error);
        g_service->ReportStatus(ServiceState::Stopped, error, 0);
    } catch (...) {
        ReportEventText("Service failed to start.");
        g_service->ReportStatus(ServiceState::Stopped, 0, 0);
    }
}

void DispatchStop() {
    const ServiceState remembered = g_service->Status().currentState;
    g_service->ReportStatus(ServiceState::StopPending, 0, NextCheckPoint());
    // A failed stop puts the remembered state back; a pending one keeps counting.
    auto restore = [remembered] {
        // For example a stop that fails while Running reports Running with checkpoint 0, while one
        // that fails during StartPending reports StartPending with the next checkpoint.
        const bool settled =
            remembered == ServiceState::Running || remembered == ServiceState::Stopped;
        g_service->ReportStatus(remembered, 0, settled ? 0 : NextCheckPoint());
    };
    try {
        g_service->HandleStop();
        g_service->ReportStatus(ServiceState::Stopped, 0, 0);
    } catch (uint32_t error) {
        ReportFailure("Service Stop", error);
        restore();
    } catch (...) {
        ReportEventText("Service failed to stop.");
        restore();
    }
}

void DispatchPause() {
    g_service->ReportStatus(ServiceState::PausePending, 0, NextCheckPoint());
    try {
        g_service->HandlePause();
        // Paused is reported with a fresh checkpoint, unlike Running after a start or continue,
        // which gets 0.
        g_service->ReportStatus(ServiceState::Paused, 0, NextCheckPoint());
    } catch (uint32_t error) {
        ReportFailure("Service Pause", error);
        // A failed pause reports Running whatever state the service was in before.
        g_service->ReportStatus(ServiceState::Running, 0, 0);
    } catch (...) {
        ReportEventText("Service failed to pause.");
        g_service->ReportStatus(ServiceState::Running, 0, 0);
    }
}

void DispatchContinue() {
    g_service->ReportStatus(ServiceState::ContinuePending, 0, NextCheckPoint());
    try {
        g_service->HandleContinue();
        g_service->ReportStatus(ServiceState::Running, 0, 0);
    } catch (uint32_t error) {
        ReportFailure("Service Continue", error);
        g_service->ReportStatus(ServiceState::Paused, 0, NextCheckPoint());
    } catch (...) {
        ReportEventText("Service failed to resume.");
        g_service->ReportStatus(ServiceState::Paused, 0, NextCheckPoint());
    }
}

// Shutdown reports no pending state first, and a failure leaves the status as it was; only success
// reports Stopped.
void DispatchShutdown() {
    try {
        g_service->HandleShutdown();
        g_service->ReportStatus(ServiceState::Stopped, 0, 0);
    } catch (uint32_t error) {
        ReportFailure("Service Shutdown", error);
    } catch (...) {
        ReportEventText("Service failed to shut down.");
    }
}

void ReportEventText(std::string_view text) {
    platform::WriteEventLog(kEventSource, platform::EventType::Error, 0,
                            {kEventSource, std::string(text)});
}

void ReportFailure(std::string_view operation, uint32_t code) {
    // snprintf cuts the text to 259 characters; for example "Service Start" with code 1053 gives
    // "Service Start failed : 41d".
    char text[kEventTextChars];
    std::snprintf(text, sizeof(text), "%.*s failed : %x", int(operation.size()), operation.data(),
                  unsigned(code));
    ReportEventText(text);
}

}  // namespace tv::service
