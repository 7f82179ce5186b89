#pragma once

// The service framework: one service object connected to the service manager. It registers
// the control handler, reports every state change with a rising checkpoint, routes each control
// to a virtual operation, and turns a failure inside an operation (a thrown 32-bit error code)
// into an error event of source "TvWarden" and the matching status.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tv/platform/service_manager.h"

namespace tv::service {

class CServiceBase {
  public:
    CServiceBase(std::string_view serviceName, uint32_t controlsAccepted);
    virtual ~CServiceBase();
    CServiceBase(const CServiceBase&) = delete;
    CServiceBase& operator=(const CServiceBase&) = delete;

    // The virtual operations, in this order; a failure is thrown as a 32-bit error code.
    virtual uint32_t HandleReserved();
    virtual uint32_t HandleSessionChange(uint32_t eventType, uint32_t session);
    virtual void HandleStart(const std::vector<std::string>& args);
    virtual void HandleStop();
    virtual void HandlePause();
    virtual void HandleContinue();
    virtual void HandleShutdown();

    const std::string& ServiceName() const { return serviceName_; }
    const platform::ServiceStatus& Status() const { return status_; }

    // One status report: state, exit code and checkpoint as given, wait hint 0.
    void ReportStatus(platform::ServiceState state, uint32_t exitCode, uint32_t checkPoint);

    platform::ServiceStatusHandle statusHandle = 0;

  private:
    std::string serviceName_;
    platform::ServiceStatus status_;
};

// The one service object of the process, set before the dispatcher starts.
void SetServiceInstance(CServiceBase* service);

// The next checkpoint of the process: the counter's value, which then rises by one. It starts
// at 1 and is never reset.
uint32_t NextCheckPoint();

// The service-main procedure: registers HandleServiceControl and runs DispatchStart. A failed
// registration throws its error code: without a status handle nothing can be reported.
void ServiceEntry(const std::vector<std::string>& args);

uint32_t HandleServiceControl(uint32_t control, uint32_t eventType, const void* eventData,
                              void* context);

void DispatchStart(const std::vector<std::string>& args);
void DispatchStop();
void DispatchPause();
void DispatchContinue();
void DispatchShutdown();

// One error event of source "TvWarden" with the strings "TvWarden" and the text.
void ReportEventText(std::string_view text);
// The event "<operation> failed : <code in lower-case hexadecimal>".
void ReportFailure(std::string_view operation, uint32_t code);

// Where status reports go: the service manager, or a test's recorder.
using StatusReportSink = bool (*)(platform::ServiceStatusHandle handle,
                                  const platform::ServiceStatus& status);
void SetStatusReportSink(StatusReportSink sink);

}  // namespace tv::service
