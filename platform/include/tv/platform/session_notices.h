#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "tv/platform/wait.h"

namespace tv::platform {

// Session-change codes with the values of the WTS_* notices (WM_WTSSESSION_CHANGE, service
// SERVICE_CONTROL_SESSIONCHANGE). Other codes (remote control, create, terminate, ...) pass
// through unchanged as their number.
enum class SessionChange : uint32_t {
    ConsoleConnect = 1,
    ConsoleDisconnect = 2,
    RemoteConnect = 3,
    RemoteDisconnect = 4,
    SessionLogon = 5,
    SessionLogoff = 6,
    SessionLock = 7,
    SessionUnlock = 8,
};

struct SessionNotice {
    SessionChange change = SessionChange::ConsoleConnect;
    uint32_t session = 0;
};

// Receives session-change notices, in the order the machine sent them: a program listens for
// its own session, the service for every session. Next() is called from one thread; Post() and
// Close() may be called from any thread.
class SessionNoticeListener {
  public:
    enum class Scope { OwnSession, AllSessions };

    explicit SessionNoticeListener(Scope scope);
    ~SessionNoticeListener();
    SessionNoticeListener(const SessionNoticeListener&) = delete;
    SessionNoticeListener& operator=(const SessionNoticeListener&) = delete;

    // False when the registration for notices failed; Post() and Close() still work.
    bool IsListening() const;

    // The next notice; nothing when the wait timed out or the listener was closed.
    std::optional<SessionNotice> Next(uint32_t timeoutMs);

    // Queues a notice that the caller received by itself (a Win32 shell's WM_WTSSESSION_CHANGE
    // or service control), so that the logic reads every notice from one place.
    void Post(const SessionNotice& notice);

    // Ends the listening; a waiting Next() returns nothing, and so does every later one.
    void Close();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tv::platform
