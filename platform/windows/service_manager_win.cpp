/*
 * Wraps the service control manager and the service side of a Windows service behind the platform
 * interface. ServiceHandle owns an SC_HANDLE through a heap Handle, so callers never see Win32
 * types; OpenManager comes first, and its handle is what Create and Open take. On the service
 * side, RunServiceDispatcher and RegisterServiceControlHandler fill one process-wide record that
 * two trampolines read to turn Win32 callbacks into the platform's procedures. A failing call
 * writes the Win32 error into the caller's error argument and leaves it untouched on success.
 */
#include "tv/platform/service_manager.h"

#include <windows.h>

#include "scoped_handle_win.h"
#include "wide_text_win.h"

namespace tv::platform {
namespace {

// Copies each SERVICE_STATUS field one for one; the state is cast directly, so ServiceState's
// values must match the Win32 numbers.
ServiceStatus FromWin32(const SERVICE_STATUS& raw) {
    ServiceStatus status;
    status.serviceType = raw.dwServiceType;
    status.currentState = ServiceState(raw.dwCurrentState);
    status.controlsAccepted = raw.dwControlsAccepted;
    status.win32ExitCode = raw.dwWin32ExitCode;
    status.serviceSpecificExitCode = raw.dwServiceSpecificExitCode;
    status.checkPoint = raw.dwCheckPoint;
    status.waitHint = raw.dwWaitHint;
    return status;
}

// The one service of this process: its name, service-main procedure and control handler.
struct DispatchedService {
    std::wstring name;
    ServiceMainProc main = nullptr;
    ServiceControlProc handler = nullptr;
    void* context = nullptr;
};
// Filled by the dispatcher and handler registration and read by both trampolines, so this code
// serves one service per process.
DispatchedService g_service;

// Runs on the thread the dispatcher starts for the service; converts each wide argument to narrow
// text before handing the list to the stored service-main.
VOID WINAPI ServiceMainTrampoline(DWORD argc, LPWSTR* argv) {
    std::vector<std::string> args;
    for (DWORD i = 0; i < argc; ++i) {
        args.push_back(win::Narrow(argv[i]));
    }
    g_service.main(args);
}

// The registration context argument is ignored; the context stored by
// RegisterServiceControlHandler is passed instead, and the handler's result goes back to the
// system unchanged.
DWORD WINAPI ControlTrampoline(DWORD control, DWORD eventType, LPVOID eventData, LPVOID) {
    return g_service.handler(control, eventType, eventData, g_service.context);
}

}  // namespace

struct ServiceHandle::Handle {
    win::ServiceControlHandle handle;
};

ServiceHandle::ServiceHandle(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
ServiceHandle::ServiceHandle(ServiceHandle&&) noexcept = default;
ServiceHandle& ServiceHandle::operator=(ServiceHandle&&) noexcept = default;
ServiceHandle::~ServiceHandle() = default;

std::optional<ServiceHandle> ServiceHandle::OpenManager(uint32_t access, uint32_t& error) {
    auto handle = std::make_unique<Handle>();
    handle->handle.reset(::OpenSCManagerW(nullptr, nullptr, access));
    if (!handle->handle) {
        error = ::GetLastError();
        return std::nullopt;
    }
    return ServiceHandle(std::move(handle));
}

std::optional<ServiceHandle> ServiceHandle::Create(const ServiceHandle& manager,
                                                   const ServiceConfig& config, uint32_t access,
                                                   uint32_t& error) {
    const std::wstring name = win::Wide(config.name);
    const std::wstring displayName = win::Wide(config.displayName);
    const std::wstring imagePath = win::Wide(config.imagePath);
    auto handle = std::make_unique<Handle>();
    // No load-order group, tag, dependencies, account or password are given; the wide copies above
    // keep their buffers alive until the call returns.
    handle->handle.reset(::CreateServiceW(manager.handle_->handle.get(), name.c_str(),
                                          displayName.c_str(), access, config.serviceType,
                                          config.startType, config.errorControl, imagePath.c_str(),
                                          nullptr, nullptr, nullptr, nullptr, nullptr));
    if (!handle->handle) {
        error = ::GetLastError();
        return std::nullopt;
    }
    return ServiceHandle(std::move(handle));
}

std::optional<ServiceHandle> ServiceHandle::Open(const ServiceHandle& manager,
                                                 std::string_view name, uint32_t access,
                                                 uint32_t& error) {
    const std::wstring wide = win::Wide(name);
    auto handle = std::make_unique<Handle>();
    handle->handle.reset(::OpenServiceW(manager.handle_->handle.get(), wide.c_str(), access));
    if (!handle->handle) {
        error = ::GetLastError();
        return std::nullopt;
    }
    return ServiceHandle(std::move(handle));
}

bool ServiceHandle::Start(uint32_t& error) {
    // Starts the service with no extra arguments.
    if (!::StartServiceW(handle_->handle.get(), 0, nullptr)) {
        error = ::GetLastError();
        return false;
    }
    return true;
}

bool ServiceHandle::Control(uint32_t control, ServiceStatus& status, uint32_t& error) {
    SERVICE_STATUS raw{};
    // status is written only on success; on failure it keeps its previous value.
    if (!::ControlService(handle_->handle.get(), control, &raw)) {
        error = ::GetLastError();
        return false;
    }
    status = FromWin32(raw);
    return true;
}

bool ServiceHandle::QueryStatus(ServiceStatus& status, uint32_t& error) {
    SERVICE_STATUS raw{};
    if (!::QueryServiceStatus(handle_->handle.get(), &raw)) {
        error = ::GetLastError();
        return false;
    }
    status = FromWin32(raw);
    return true;
}

bool ServiceHandle::Delete(uint32_t& error) {
    if (!::DeleteService(handle_->handle.get())) {
        error = ::GetLastError();
        return false;
    }
    return true;
}

bool RunServiceDispatcher(std::string_view name, ServiceMainProc main, uint32_t& error) {
    g_service.name = win::Wide(name);
    g_service.main = main;
    // The table points into g_service.name, which outlives the call because it is global; the null
    // entry ends the table.
    SERVICE_TABLE_ENTRYW table[] = {{g_service.name.data(), ServiceMainTrampoline},
                                    {nullptr, nullptr}};
    // Blocks this thread until the service stops, and fails at once when the process was not
    // started by the service control manager.
    if (!::StartServiceCtrlDispatcherW(table)) {
        error = ::GetLastError();
        return false;
    }
    return true;
}

ServiceStatusHandle RegisterServiceControlHandler(std::string_view name, ServiceControlProc handler,
                                                  void* context, uint32_t& error) {
    // Stored before registering, so a control arriving as soon as registration succeeds finds the
    // handler and its context.
    g_service.handler = handler;
    g_service.context = context;
    const std::wstring wide = win::Wide(name);
    SERVICE_STATUS_HANDLE handle =
        ::RegisterServiceCtrlHandlerExW(wide.c_str(), ControlTrampoline, nullptr);
    if (handle == nullptr) {
        error = ::GetLastError();
        // 0 stands for failure, since a registered status handle is not null.
        return 0;
    }
    return reinterpret_cast<ServiceStatusHandle>(handle);
}

// Inverse of FromWin32; the result tells whether SetServiceStatus accepted the report.
bool ReportServiceStatus(ServiceStatusHandle handle, const ServiceStatus& status) {
    SERVICE_STATUS raw{};
    raw.dwServiceType = status.serviceType;
    raw.dwCurrentState = DWORD(status.currentState);
    raw.dwControlsAccepted = status.controlsAccepted;
    raw.dwWin32ExitCode = status.win32ExitCode;
    raw.dwServiceSpecificExitCode = status.serviceSpecificExitCode;
    raw.dwCheckPoint = status.checkPoint;
    raw.dwWaitHint = status.waitHint;
    return ::SetServiceStatus(reinterpret_cast<SERVICE_STATUS_HANDLE>(handle), &raw) != 0;
}

}  // namespace tv::platform
