/*
 * Emulates the Windows service control manager on the machine's shared service records, together
 * with the dispatcher that runs inside a service's own program. A manager handle opens or creates
 * service handles. Start writes a StartPending runtime record, launches the image through the
 * machine tool with TV_SERVICE_START naming the service, and waits until that program's
 * RunServiceDispatcher has claimed the start. The dispatcher then listens on a SEQPACKET socket in
 * the service's folder, named after its process id; Control sends one control word there and reads
 * back an error and the status. Session notices are queued by a listener thread and passed to the
 * handler on the dispatcher's loop; record changes are made under the machine lock "services".
 */
#include "tv/platform/service_manager.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "base/ascii_text.h"
#include "machine/machine.h"
#include "machine/machine_lock.h"
#include "machine/machine_sessions.h"
#include "machine/process_table.h"
#include "machine/service_records.h"
#include "machine/unique_fd.h"
#include "machine/unix_address.h"
#include "tv/platform/clock.h"
#include "tv/platform/session_notices.h"

extern char** environ;

namespace tv::platform {
namespace {

// The environment variable by which the manager tells the program it starts which service it
// is; a program started any other way cannot connect its dispatcher.
constexpr char kStartingService[] = "TV_SERVICE_START";
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorInvalidName = 123;
constexpr uint32_t kErrorInvalidServiceControl = 1052;
// How long the manager waits for a new service's dispatcher and for a control's answer.
constexpr uint32_t kServiceWaitMs = 30000;
// Start rechecks the runtime record at this interval, so 30000 / 10 allows at most 3000 checks.
constexpr uint32_t kServiceWaitPollMs = 10;

// Rights that anyone may have; every other right needs an administrator.
constexpr uint32_t kManagerReadRights = 0x0001 | 0x0004 | 0x0010 | 0x20000;
// A request asking for nothing outside these masks passes without looking at the caller.
constexpr uint32_t kServiceReadRights = 0x0001 | 0x0004 | 0x0008 | 0x0080 | 0x20000;
constexpr uint32_t kServicePauseContinue = 0x0040;
constexpr uint32_t kServiceInterrogate = 0x0080;

// The fixed-size answer to each control: a Win32 error and the seven status fields in
// ServiceStatus order; Control treats any other length as a gone dispatcher.
struct ControlReply {
    uint32_t error;
    uint32_t status[7];
};

bool IsUserDefinedControl(uint32_t control) {
    return control >= kServiceControlUserFirst && control <= kServiceControlUserLast;
}

// The field order must match StatusToWire, since the same layout is written by AnswerControl and
// read by Control.
ServiceStatus StatusFromWire(const uint32_t (&wire)[7]) {
    return ServiceStatus{wire[0], ServiceState(wire[1]), wire[2], wire[3], wire[4], wire[5],
                         wire[6]};
}

void StatusToWire(const ServiceStatus& status, uint32_t (&wire)[7]) {
    const uint32_t fields[7] = {
        status.serviceType,   uint32_t(status.currentState),  status.controlsAccepted,
        status.win32ExitCode, status.serviceSpecificExitCode, status.checkPoint,
        status.waitHint};
    std::memcpy(wire, fields, sizeof(fields));
}

// The machine keeps the registration and SERVICE_STATUS in records of its own, with the same
// Win32 values.
machine::ServiceConfigRecord ConfigRecord(const ServiceConfig& config) {
    return machine::ServiceConfigRecord{config.name,      config.displayName,  config.serviceType,
                                        config.startType, config.errorControl, config.imagePath};
}

machine::ServiceStatusRecord StatusRecord(const ServiceStatus& status) {
    return machine::ServiceStatusRecord{status.serviceType,
                                        machine::ServiceRunState(uint32_t(status.currentState)),
                                        status.controlsAccepted,
                                        status.win32ExitCode,
                                        status.serviceSpecificExitCode,
                                        status.checkPoint,
                                        status.waitHint};
}

ServiceStatus StatusFromRecord(const machine::ServiceStatusRecord& record) {
    return ServiceStatus{record.serviceType,
                         ServiceState(uint32_t(record.currentState)),
                         record.controlsAccepted,
                         record.win32ExitCode,
                         record.serviceSpecificExitCode,
                         record.checkPoint,
                         record.waitHint};
}

// Programs outside the machine (test scripts, the host shell) act as its administrator.
bool CallerIsAdministrator() {
    // The caller is administrator when it has no running entry in the process table, runs as the
    // system account, or is a user the machine marks as administrator; a user missing from the
    // records is not.
    auto self = machine::ReadProcessRecord(uint32_t(::getpid()));
    if (!self || machine::LivenessOf(*self) != machine::ProcessLiveness::Running ||
        self->account == machine::kSystemAccount) {
        return true;
    }
    auto user = machine::ReadUser(self->account);
    return user && user->administrator;
}

bool AccessAllowed(uint32_t access, uint32_t readRights) {
    // The administrator lookup only happens when some requested bit lies outside the read mask.
    return (access & ~readRights) == 0 || CallerIsAdministrator();
}

// The name carries the dispatcher's process id, so a socket left by an earlier process has a
// different name.
std::string ControlSocketPath(const std::string& dir, uint32_t dispatcher) {
    return dir + "/control." + std::to_string(dispatcher);
}

// The image path's program and arguments: a quoted program path or the first word, then the
// words after it.
std::vector<std::string> SplitImagePath(std::string_view image) {
    std::vector<std::string> words;
    size_t i = 0;
    // An opening quote takes everything up to the closing one, spaces included; without a closing
    // quote, the rest of the string is the program. E.g. "\"C:\\a b\\s.exe\" -x  y" gives {C:\a
    // b\s.exe, -x, y}.
    if (!image.empty() && image[0] == '"') {
        const size_t end = image.find('"', 1);
        words.emplace_back(image.substr(1, end == std::string_view::npos ? end : end - 1));
        i = end == std::string_view::npos ? image.size() : end + 1;
    }
    while (i < image.size()) {
        const size_t start = image.find_first_not_of(' ', i);
        if (start == std::string_view::npos) {
            break;
        }
        // find gives npos for the last word, which min turns into the string's end.
        const size_t end = std::min(image.find(' ', start), image.size());
        words.emplace_back(image.substr(start, end - start));
        i = end;
    }
    return words;
}

// Starts the service's program through the machine as LocalSystem in session 0 and returns its
// process id.
std::optional<uint32_t> StartServiceProcess(const std::string& key,
                                            const std::vector<std::string>& command) {
    auto tool = machine::MachineProperty("tool");
    if (!tool || command.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> argv{*tool, "run", "--system", "0"};
    argv.insert(argv.end(), command.begin(), command.end());
    std::vector<char*> args;
    for (auto& arg : argv) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    std::vector<std::string> envText;
    // The child gets this environment with any inherited TV_SERVICE_START replaced, so it names
    // only the service being started now.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!std::string_view(*entry).starts_with(std::string(kStartingService) + "=")) {
            envText.emplace_back(*entry);
        }
    }
    envText.push_back(std::string(kStartingService) + "=" + key);
    std::vector<char*> env;
    for (auto& entry : envText) {
        env.push_back(entry.data());
    }
    env.push_back(nullptr);

    int pipeFds[2];
    // O_CLOEXEC keeps the pipe out of the child except as its stdout, so the read loop ends once
    // every holder of that stdout has closed it.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    machine::UniqueFd readEnd(pipeFds[0]);
    machine::UniqueFd writeEnd(pipeFds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 1);
    // The tool's own complaints are no part of the caller's output: the start's error code is.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned =
        ::posix_spawn(&child, tool->c_str(), &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must close before reading, or the read would never see end of file.
    writeEnd.reset();
    if (spawned != 0) {
        return std::nullopt;
    }
    std::string output;
    char chunk[64];
    for (;;) {
        const ssize_t got = ::read(readEnd.get(), chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        output.append(chunk, size_t(got));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The tool's standard output is read as the new process id; e.g. "4211\n" gives 4211, while
    // non-numeric output or 0 counts as a failed start, as does a nonzero exit.
    const uint32_t pid = uint32_t(std::strtoul(output.c_str(), nullptr, 10));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || pid == 0) {
        return std::nullopt;
    }
    return pid;
}

// A fresh runtime record is written, so everything but the type and exit code takes the record's
// defaults; the status is also appended to the service's reports.
void ReportStopped(std::string_view name, uint32_t exitCode) {
    machine::ServiceRuntime runtime;
    runtime.status.serviceType = kServiceWin32OwnProcess;
    runtime.status.win32ExitCode = exitCode;
    machine::WriteServiceRuntime(name, runtime);
    machine::AppendServiceReport(name, runtime.status);
}

}  // namespace

struct ServiceHandle::Handle {
    bool manager = false;
    uint32_t access = 0;
    std::string name;
};

ServiceHandle::ServiceHandle(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
ServiceHandle::ServiceHandle(ServiceHandle&&) noexcept = default;
ServiceHandle& ServiceHandle::operator=(ServiceHandle&&) noexcept = default;
ServiceHandle::~ServiceHandle() = default;

std::optional<ServiceHandle> ServiceHandle::OpenManager(uint32_t access, uint32_t& error) {
    if (!AccessAllowed(access, kManagerReadRights)) {
        error = kErrorAccessDenied;
        return std::nullopt;
    }
    // A manager handle has no name; Start, Control, QueryStatus and Delete all refuse it.
    return ServiceHandle(std::make_unique<Handle>(Handle{true, access, {}}));
}

std::optional<ServiceHandle> ServiceHandle::Create(const ServiceHandle& manager,
                                                   const ServiceConfig& config, uint32_t access,
                                                   uint32_t& error) {
    if (!manager.handle_->manager || (manager.handle_->access & kScManagerCreateService) == 0) {
        error = kErrorAccessDenied;
        return std::nullopt;
    }
    // ServiceDir fails for names that cannot become a folder, reported as an invalid name.
    auto dir = machine::ServiceDir(config.name);
    if (!dir) {
        error = kErrorInvalidName;
        return std::nullopt;
    }
    // The lock covers the existence check and both writes, so two creators of one name cannot both
    // succeed.
    machine::MachineLock lock("services");
    // A name whose service is only marked for deletion is still taken, with its own error.
    if (machine::ReadServiceConfig(config.name)) {
        error = machine::IsMarkedForDeletion(config.name) ? kErrorServiceMarkedForDelete
                                                          : kErrorServiceExists;
        return std::nullopt;
    }
    machine::ServiceRuntime runtime;
    runtime.status.serviceType = config.serviceType;
    // A service that never ran reports ERROR_SERVICE_NEVER_STARTED.
    runtime.status.win32ExitCode = 1077;
    if (!machine::WriteServiceConfig(ConfigRecord(config)) ||
        !machine::WriteServiceRuntime(config.name, runtime)) {
        error = kErrorAccessDenied;
        return std::nullopt;
    }
    return ServiceHandle(std::make_unique<Handle>(Handle{false, access, config.name}));
}

std::optional<ServiceHandle> ServiceHandle::Open(const ServiceHandle& manager,
                                                 std::string_view name, uint32_t access,
                                                 uint32_t& error) {
    if (!manager.handle_->manager) {
        error = kErrorAccessDenied;
        return std::nullopt;
    }
    auto config = machine::ReadServiceConfig(name);
    if (!config) {
        // A name that could not even form a folder is invalid rather than unknown.
        error = machine::ServiceDir(name) ? kErrorServiceDoesNotExist : kErrorInvalidName;
        return std::nullopt;
    }
    // Existence is checked before access, so an unknown name reports not-found even to a caller
    // who would be refused.
    if (!AccessAllowed(access, kServiceReadRights)) {
        error = kErrorAccessDenied;
        return std::nullopt;
    }
    // The stored name is the config's, not the caller's spelling.
    return ServiceHandle(std::make_unique<Handle>(Handle{false, access, config->name}));
}

bool ServiceHandle::Start(uint32_t& error) {
    const std::string& name = handle_->name;
    if (handle_->manager || (handle_->access & kServiceStart) == 0) {
        error = kErrorAccessDenied;
        return false;
    }
    std::vector<std::string> command;
    {
        // The Stopped check and the StartPending write share one lock, so a concurrent second
        // Start sees StartPending and fails as already running.
        machine::MachineLock lock("services");
        auto config = machine::ReadServiceConfig(name);
        auto status = machine::CurrentServiceStatus(name);
        if (!config || !status) {
            error = kErrorServiceDoesNotExist;
            return false;
        }
        if (machine::IsMarkedForDeletion(name)) {
            error = kErrorServiceMarkedForDelete;
            return false;
        }
        if (status->currentState != machine::ServiceRunState::Stopped) {
            error = kErrorServiceAlreadyRunning;
            return false;
        }
        machine::ServiceRuntime runtime;
        runtime.status.serviceType = config->serviceType;
        runtime.status.currentState = machine::ServiceRunState::StartPending;
        // A new record replaces the old one, clearing the earlier exit code, pid and dispatcher.
        machine::WriteServiceRuntime(name, runtime);
        machine::AppendServiceReport(name, runtime.status);
        command = SplitImagePath(config->imagePath);
    }
    // The key is lower-cased, matching ClaimStart's comparison of LowerAscii(name) against the
    // variable.
    auto pid = StartServiceProcess(LowerAscii(name), command);
    if (!pid) {
        machine::MachineLock lock("services");
        ReportStopped(name, kErrorFileNotFound);
        error = kErrorFileNotFound;
        return false;
    }
    {
        machine::MachineLock lock("services");
        // The pid is stored only while the start is still pending, so a record a stopping service
        // already rewrote is kept.
        if (auto runtime = machine::ReadServiceRuntime(name);
            runtime && runtime->status.currentState == machine::ServiceRunState::StartPending) {
            runtime->pid = *pid;
            machine::WriteServiceRuntime(name, *runtime);
        }
    }
    // As StartServiceW: done once the program's dispatcher has connected.
    for (uint32_t waited = 0; waited < kServiceWaitMs; waited += kServiceWaitPollMs) {
        {
            machine::MachineLock lock("services");
            auto runtime = machine::ReadServiceRuntime(name);
            if (runtime && runtime->dispatcher == *pid) {
                return true;
            }
            auto process = machine::ReadProcessRecord(*pid);
            if (!process || machine::LivenessOf(*process) != machine::ProcessLiveness::Running) {
                break;
            }
        }
        SleepMs(kServiceWaitPollMs);
    }
    machine::MachineLock lock("services");
    // Both a timeout and a program that exited without connecting end here, leaving the service
    // stopped with the timeout error.
    ReportStopped(name, kErrorServiceRequestTimeout);
    error = kErrorServiceRequestTimeout;
    return false;
}

bool ServiceHandle::Control(uint32_t control, ServiceStatus& status, uint32_t& error) {
    // Stop, interrogate and user-defined codes each need their own right; every other code,
    // including pause and continue, is checked against the pause/continue right.
    const uint32_t needed = control == kServiceControlStop          ? kServiceStop
                            : control == kServiceControlInterrogate ? kServiceInterrogate
                            : IsUserDefinedControl(control)         ? kServiceUserDefinedControl
                                                                    : kServicePauseContinue;
    if (handle_->manager || (handle_->access & needed) == 0) {
        error = kErrorAccessDenied;
        return false;
    }
    std::string socketPath;
    {
        machine::MachineLock lock("services");
        auto current = machine::CurrentServiceStatus(handle_->name);
        auto runtime = machine::ReadServiceRuntime(handle_->name);
        if (!current || !runtime) {
            error = kErrorServiceDoesNotExist;
            return false;
        }
        // A service whose dispatcher has not claimed the start yet counts as not active.
        if (current->currentState == machine::ServiceRunState::Stopped ||
            runtime->dispatcher == 0) {
            error = kErrorServiceNotActive;
            return false;
        }
        socketPath = ControlSocketPath(*machine::ServiceDir(handle_->name), runtime->dispatcher);
    }
    sockaddr_un address;
    // SEQPACKET keeps message boundaries, so the control word and the reply each arrive as one
    // record.
    machine::UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!fd.valid() || !machine::FillUnixAddress(socketPath, address) ||
        ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        error = kErrorServiceNotActive;
        return false;
    }
    // The receive timeout limits the wait for the reply to 30 s.
    timeval limit{kServiceWaitMs / 1000, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    ControlReply reply{};
    if (::send(fd.get(), &control, sizeof(control), MSG_NOSIGNAL) != ssize_t(sizeof(control))) {
        error = kErrorServiceNotActive;
        return false;
    }
    ssize_t got;
    do {
        got = ::recv(fd.get(), &reply, sizeof(reply), 0);
    } while (got < 0 && errno == EINTR);
    if (got != ssize_t(sizeof(reply))) {
        // A timed-out receive shows as EAGAIN or EWOULDBLOCK and becomes the request-timeout
        // error; a closed connection or short reply means the dispatcher went away.
        error = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? kErrorServiceRequestTimeout
                                                                     : kErrorServiceNotActive;
        return false;
    }
    // An error from the dispatcher goes back as is, and the status is not copied out.
    if (reply.error != 0) {
        error = reply.error;
        return false;
    }
    status = StatusFromWire(reply.status);
    return true;
}

bool ServiceHandle::QueryStatus(ServiceStatus& status, uint32_t& error) {
    if (handle_->manager || (handle_->access & kServiceQueryStatus) == 0) {
        error = kErrorAccessDenied;
        return false;
    }
    machine::MachineLock lock("services");
    auto current = machine::CurrentServiceStatus(handle_->name);
    if (!current) {
        error = kErrorServiceDoesNotExist;
        return false;
    }
    status = StatusFromRecord(*current);
    return true;
}

bool ServiceHandle::Delete(uint32_t& error) {
    if (handle_->manager || (handle_->access & kDelete) == 0) {
        error = kErrorAccessDenied;
        return false;
    }
    machine::MachineLock lock("services");
    auto dir = machine::ServiceDir(handle_->name);
    if (!machine::ReadServiceConfig(handle_->name)) {
        error = kErrorServiceDoesNotExist;
        return false;
    }
    if (machine::IsMarkedForDeletion(handle_->name)) {
        error = kErrorServiceMarkedForDelete;
        return false;
    }
    // Deletion only writes a marker file in the service's folder; the config stays, so later
    // Create and Delete calls see the mark.
    if (!machine::WriteMachineFile(*dir + "/deleted", "")) {
        error = kErrorAccessDenied;
        return false;
    }
    machine::CurrentServiceStatus(handle_->name);
    return true;
}

namespace {

// The dispatcher of this process's one service: the control socket, the session notices, and
// the last status the service reported.
struct Dispatcher {
    std::string name;
    std::string socketPath;
    machine::UniqueFd listen;
    machine::UniqueFd wake;  // eventfd: a notice is queued or the service has stopped
    std::mutex mutex;
    ServiceControlProc handler = nullptr;
    void* context = nullptr;
    // The status most recently passed to ReportServiceStatus: Deliver decides from it which
    // controls pass, and every reply carries it.
    ServiceStatus last;
    // Set by a reported Stopped status; it ends RunServiceDispatcher's loop.
    bool stopped = false;
    // Filled by the listener thread, drained on the dispatcher's loop.
    std::deque<SessionNotice> notices;

    void Wake() {
        const uint64_t one = 1;
        // Adds 1 to the eventfd counter, making it readable to the poll in RunServiceDispatcher.
        [[maybe_unused]] ssize_t written = ::write(wake.get(), &one, sizeof(one));
    }

    // The control's result as the manager gives it: refused controls never reach the handler.
    uint32_t Deliver(uint32_t control, uint32_t eventType, const void* data) {
        // The handler and context are copied under the lock and called outside it, so a handler
        // can call ReportServiceStatus, which takes the same mutex, without deadlocking.
        ServiceControlProc target;
        void* targetContext;
        {
            std::lock_guard lock(mutex);
            target = handler;
            targetContext = context;
            const ServiceState state = last.currentState;
            // With no handler yet, or a service starting, stopping or stopped, every control is
            // refused, interrogate included.
            if (target == nullptr || state == ServiceState::StartPending ||
                state == ServiceState::StopPending || state == ServiceState::Stopped) {
                return kErrorServiceCannotAcceptControl;
            }
            const uint32_t accepted = last.controlsAccepted;
            // Interrogate and user-defined codes pass in any state that accepts controls; the
            // others need their accept bit. E.g. with only the stop bit accepted, pause gets the
            // invalid-control error while stop reaches the handler.
            const bool allowed =
                control == kServiceControlInterrogate || IsUserDefinedControl(control) ||
                (control == kServiceControlStop && (accepted & kServiceAcceptStop)) ||
                (control == kServiceControlShutdown && (accepted & kServiceAcceptShutdown)) ||
                (control == kServiceControlSessionChange &&
                 (accepted & kServiceAcceptSessionChange)) ||
                ((control == kServiceControlPause || control == kServiceControlContinue) &&
                 (accepted & kServiceAcceptPauseContinue));
            if (!allowed) {
                return kErrorInvalidServiceControl;
            }
        }
        return target(control, eventType, data, targetContext);
    }

    void AnswerControl() {
        // One connection carries one control; a failed accept or short read drops it without a
        // reply, which Control sees as not active.
        machine::UniqueFd connection(::accept4(listen.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection.valid()) {
            return;
        }
        uint32_t control = 0;
        if (::recv(connection.get(), &control, sizeof(control), 0) != ssize_t(sizeof(control))) {
            return;
        }
        ControlReply reply{};
        // The status is read after the handler returns, so a status the handler reported meanwhile
        // is in the reply.
        reply.error = Deliver(control, 0, nullptr);
        {
            std::lock_guard lock(mutex);
            StatusToWire(last, reply.status);
        }
        ::send(connection.get(), &reply, sizeof(reply), MSG_NOSIGNAL);
    }

    void DeliverNotices() {
        for (;;) {
            SessionNotice notice;
            {
                std::lock_guard lock(mutex);
                if (notices.empty()) {
                    return;
                }
                // One notice is taken at a time and the lock is released before delivery, so the
                // listener can keep queuing while the handler runs.
                notice = notices.front();
                notices.pop_front();
            }
            SessionChangeData data;
            data.sessionId = notice.session;
            // Notices go through the same acceptance checks, so a service without the
            // session-change accept bit drops them.
            Deliver(kServiceControlSessionChange, uint32_t(notice.change), &data);
        }
    }
};

// Set only while RunServiceDispatcher runs; RegisterServiceControlHandler finds the dispatcher
// here.
Dispatcher* g_dispatcher = nullptr;

// Claims the service's start for this process when the manager started it for that service.
bool ClaimStart(const std::string& name, uint32_t& error) {
    // The variable must equal the lower-cased service name, as only Start sets it.
    const char* starting = std::getenv(kStartingService);
    if (starting == nullptr || LowerAscii(name) != starting) {
        error = kErrorFailedServiceControllerConnect;
        return false;
    }
    machine::MachineLock lock("services");
    auto runtime = machine::ReadServiceRuntime(name);
    // Only a pending start with no dispatcher yet can be claimed, so a second claim for the same
    // start fails.
    if (!runtime || runtime->status.currentState != machine::ServiceRunState::StartPending ||
        runtime->dispatcher != 0) {
        error = kErrorFailedServiceControllerConnect;
        return false;
    }
    runtime->pid = uint32_t(::getpid());
    // Start's wait loop compares this dispatcher field with the pid it launched.
    runtime->dispatcher = uint32_t(::getpid());
    machine::WriteServiceRuntime(name, *runtime);
    return true;
}

}  // namespace

bool RunServiceDispatcher(std::string_view name, ServiceMainProc main, uint32_t& error) {
    Dispatcher dispatcher;
    dispatcher.name = std::string(name);
    auto dir = machine::ServiceDir(name);
    if (!dir || !std::getenv(kStartingService)) {
        error = kErrorFailedServiceControllerConnect;
        return false;
    }
    // The socket name carries this process's id, the same number ClaimStart records as dispatcher,
    // so Control builds the same path.
    dispatcher.socketPath = ControlSocketPath(*dir, uint32_t(::getpid()));
    dispatcher.wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    dispatcher.listen.reset(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    sockaddr_un address;
    ::unlink(dispatcher.socketPath.c_str());
    // bind needs an unused path, hence the unlink just before; a failure of the eventfd, socket,
    // address, bind or listen is reported as a failed connect.
    if (!dispatcher.wake.valid() || !dispatcher.listen.valid() ||
        !machine::FillUnixAddress(dispatcher.socketPath, address) ||
        ::bind(dispatcher.listen.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) !=
            0 ||
        ::listen(dispatcher.listen.get(), 8) != 0) {
        error = kErrorFailedServiceControllerConnect;
        return false;
    }
    // Listening before the start is claimed, so no notice after it is lost.
    SessionNoticeListener listener(SessionNoticeListener::Scope::AllSessions);
    if (!ClaimStart(dispatcher.name, error)) {
        ::unlink(dispatcher.socketPath.c_str());
        return false;
    }
    ::unsetenv(kStartingService);
    // The variable was cleared just before, so programs this service starts do not inherit the
    // claim; g_dispatcher points at a local and is reset before returning.
    g_dispatcher = &dispatcher;
    // This thread only queues and wakes; handlers never run on it.
    std::thread notices([&] {
        // The loop ends when Next yields nothing, which the Close below relies on before joining.
        while (auto notice = listener.Next(kWaitForever)) {
            {
                std::lock_guard lock(dispatcher.mutex);
                dispatcher.notices.push_back(*notice);
            }
            dispatcher.Wake();
        }
    });
    // ServiceMain gets its own thread, leaving this one to answer controls and deliver notices.
    std::thread serviceMain([&] { main({dispatcher.name}); });
    for (;;) {
        {
            std::lock_guard lock(dispatcher.mutex);
            // Checked before every poll; the wake from ReportServiceStatus makes poll return, so a
            // reported stop ends the loop.
            if (dispatcher.stopped) {
                break;
            }
        }
        pollfd fds[2] = {{dispatcher.wake.get(), POLLIN, 0}, {dispatcher.listen.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[0].revents & POLLIN) {
            uint64_t count = 0;
            // Reading resets the eventfd counter, so several wakes since the last poll lead to one
            // pass over the whole queue.
            [[maybe_unused]] ssize_t drained = ::read(dispatcher.wake.get(), &count, sizeof(count));
            dispatcher.DeliverNotices();
        }
        if (fds[1].revents & POLLIN) {
            dispatcher.AnswerControl();
        }
    }
    // After the stop, the listener is closed to end the notice thread, and ServiceMain must also
    // return before the socket is removed and the records are updated.
    listener.Close();
    notices.join();
    serviceMain.join();
    g_dispatcher = nullptr;
    ::unlink(dispatcher.socketPath.c_str());
    machine::MachineLock lock("services");
    machine::RemoveIfDeleted(dispatcher.name, StatusRecord(dispatcher.last));
    return true;
}

ServiceStatusHandle RegisterServiceControlHandler(std::string_view name, ServiceControlProc handler,
                                                  void* context, uint32_t& error) {
    // Only the service of this process's running dispatcher can register, compared ignoring case;
    // a call made while no dispatcher runs fails.
    if (g_dispatcher == nullptr || !EqualIgnoringCase(name, g_dispatcher->name)) {
        error = kErrorServiceDoesNotExist;
        return 0;
    }
    std::lock_guard lock(g_dispatcher->mutex);
    g_dispatcher->handler = handler;
    g_dispatcher->context = context;
    // The handle is the dispatcher's address, valid only until RunServiceDispatcher returns.
    return reinterpret_cast<ServiceStatusHandle>(g_dispatcher);
}

bool ReportServiceStatus(ServiceStatusHandle handle, const ServiceStatus& status) {
    auto* dispatcher = reinterpret_cast<Dispatcher*>(handle);
    if (dispatcher == nullptr) {
        return false;
    }
    {
        machine::MachineLock lock("services");
        auto runtime = machine::ReadServiceRuntime(dispatcher->name);
        if (!runtime) {
            return false;
        }
        // The shared record is written first, then the copy in this process; a Stopped status
        // clears pid and dispatcher, so Control reports not active afterwards.
        runtime->status = StatusRecord(status);
        if (status.currentState == ServiceState::Stopped) {
            runtime->pid = 0;
            runtime->dispatcher = 0;
        }
        machine::WriteServiceRuntime(dispatcher->name, *runtime);
        machine::AppendServiceReport(dispatcher->name, runtime->status);
    }
    {
        std::lock_guard lock(dispatcher->mutex);
        dispatcher->last = status;
        dispatcher->stopped = status.currentState == ServiceState::Stopped;
    }
    // The wake lets the dispatcher's loop see a stop without waiting for a control to arrive.
    dispatcher->Wake();
    return true;
}

}  // namespace tv::platform
