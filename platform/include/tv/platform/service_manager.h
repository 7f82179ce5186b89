#pragma once

// The Service Control Manager, both sides: a program that installs and controls services
// (OpenSCManagerW, CreateServiceW, OpenServiceW, StartServiceW, ControlService,
// QueryServiceStatus, DeleteService), and a program that is a service (the dispatcher, the
// control handler and its status reports). Values are those of Win32; a failing call gives the
// system's error code. Texts are UTF-8.
//
// Simulated machine: $TV_MACHINE/services/<name lower-cased>/ holds the service's `config`, its
// `status` (the last report), every report in `reports`, and while it runs the control socket
// `control` of its dispatcher. A service runs as LocalSystem in session 0, started through the
// machine's process table with its image path's program and arguments.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::platform {

// Service states (SERVICE_STOPPED ...).
enum class ServiceState : uint32_t {
    Stopped = 1,
    StartPending = 2,
    StopPending = 3,
    Running = 4,
    ContinuePending = 5,
    PausePending = 6,
    Paused = 7,
};

// SERVICE_STATUS.
struct ServiceStatus {
    uint32_t serviceType = 0;
    ServiceState currentState = ServiceState::Stopped;
    uint32_t controlsAccepted = 0;
    uint32_t win32ExitCode = 0;
    uint32_t serviceSpecificExitCode = 0;
    uint32_t checkPoint = 0;
    uint32_t waitHint = 0;
};

inline constexpr uint32_t kServiceWin32OwnProcess = 0x10;
inline constexpr uint32_t kServiceAutoStart = 2;
inline constexpr uint32_t kServiceErrorNormal = 1;

// Controls and the bits of the controls a service accepts.
inline constexpr uint32_t kServiceControlStop = 1;
inline constexpr uint32_t kServiceControlPause = 2;
inline constexpr uint32_t kServiceControlContinue = 3;
inline constexpr uint32_t kServiceControlInterrogate = 4;
inline constexpr uint32_t kServiceControlShutdown = 5;
inline constexpr uint32_t kServiceControlSessionChange = 14;
// The service's own controls: the manager passes them on whatever the service accepts.
inline constexpr uint32_t kServiceControlUserFirst = 128;
inline constexpr uint32_t kServiceControlUserLast = 255;
inline constexpr uint32_t kServiceAcceptStop = 0x1;
inline constexpr uint32_t kServiceAcceptPauseContinue = 0x2;
inline constexpr uint32_t kServiceAcceptShutdown = 0x4;
inline constexpr uint32_t kServiceAcceptSessionChange = 0x80;

// Access rights.
inline constexpr uint32_t kScManagerConnect = 0x0001;
inline constexpr uint32_t kScManagerCreateService = 0x0002;
inline constexpr uint32_t kScManagerAllAccess = 0xF003F;
inline constexpr uint32_t kServiceQueryStatus = 0x0004;
inline constexpr uint32_t kServiceStart = 0x0010;
inline constexpr uint32_t kServiceStop = 0x0020;
inline constexpr uint32_t kServiceUserDefinedControl = 0x0100;
inline constexpr uint32_t kServiceAllAccess = 0xF01FF;
inline constexpr uint32_t kDelete = 0x10000;

// Error codes the callers test.
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorCallNotImplemented = 120;
inline constexpr uint32_t kErrorServiceRequestTimeout = 1053;
inline constexpr uint32_t kErrorServiceAlreadyRunning = 1056;
inline constexpr uint32_t kErrorServiceDoesNotExist = 1060;
inline constexpr uint32_t kErrorServiceCannotAcceptControl = 1061;
inline constexpr uint32_t kErrorServiceNotActive = 1062;
inline constexpr uint32_t kErrorFailedServiceControllerConnect = 1063;
inline constexpr uint32_t kErrorProcessAborted = 1067;
inline constexpr uint32_t kErrorServiceMarkedForDelete = 1072;
inline constexpr uint32_t kErrorServiceExists = 1073;

// What CreateServiceW is given besides the manager.
struct ServiceConfig {
    std::string name;
    std::string displayName;
    uint32_t serviceType = kServiceWin32OwnProcess;
    uint32_t startType = kServiceAutoStart;
    uint32_t errorControl = kServiceErrorNormal;
    std::string imagePath;  // the command line: the quoted program path and its switches
};

// An SC_HANDLE of the manager or of one service; closed by the destructor.
class ServiceHandle {
  public:
    // OpenSCManagerW on the local machine.
    static std::optional<ServiceHandle> OpenManager(uint32_t access, uint32_t& error);
    // CreateServiceW (no group, tag, dependencies, account or password: LocalSystem).
    static std::optional<ServiceHandle> Create(const ServiceHandle& manager,
                                               const ServiceConfig& config, uint32_t access,
                                               uint32_t& error);
    static std::optional<ServiceHandle> Open(const ServiceHandle& manager, std::string_view name,
                                             uint32_t access, uint32_t& error);

    ServiceHandle(ServiceHandle&&) noexcept;
    ServiceHandle& operator=(ServiceHandle&&) noexcept;
    ~ServiceHandle();

    // StartServiceW without arguments.
    bool Start(uint32_t& error);
    // ControlService: on success `status` is the service's status after the control.
    bool Control(uint32_t control, ServiceStatus& status, uint32_t& error);
    bool QueryStatus(ServiceStatus& status, uint32_t& error);
    // Marks the service for deletion; it goes once it has stopped.
    bool Delete(uint32_t& error);

    struct Handle;

  private:
    explicit ServiceHandle(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

// The service side. The service-main procedure gets the start arguments (UTF-8); the control
// handler gets the control, the event type and the event data (for the session-change control
// a SessionChangeData) and returns the control's result.
using ServiceMainProc = void (*)(const std::vector<std::string>& args);
using ServiceControlProc = uint32_t (*)(uint32_t control, uint32_t eventType, const void* eventData,
                                        void* context);

// WTSSESSION_NOTIFICATION, the event data of the session-change control.
struct SessionChangeData {
    uint32_t size = sizeof(SessionChangeData);
    uint32_t sessionId = 0;
};

// StartServiceCtrlDispatcherW with one service: returns when the service has stopped. False
// with the error code (kErrorFailedServiceControllerConnect when the program was not started
// by the manager, e.g. from a console).
bool RunServiceDispatcher(std::string_view name, ServiceMainProc main, uint32_t& error);

// An opaque SERVICE_STATUS_HANDLE; 0 is none.
using ServiceStatusHandle = uintptr_t;

// RegisterServiceCtrlHandlerExW; 0 with the error code when it fails.
ServiceStatusHandle RegisterServiceControlHandler(std::string_view name, ServiceControlProc handler,
                                                  void* context, uint32_t& error);

// SetServiceStatus.
bool ReportServiceStatus(ServiceStatusHandle handle, const ServiceStatus& status);

}  // namespace tv::platform
