#pragma once

// The behaviour of TvSignal2's hidden main window; RunSignal turns its messages (WM_CREATE,
// WM_WTSSESSION_CHANGE, WM_DESTROY) into these calls.

#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "core/liveness/ping_responder.h"
#include "signal/key_notice_channel.h"
#include "signal/signal_timings.h"
#include "tv/platform/named_mutex.h"
#include "tv/platform/udp_socket.h"

namespace tv {

constexpr char kSignalInstanceMutexName[] = "tvsignal2";
constexpr char kSignalWindowClass[] = "TvSignal2Class";
constexpr char kSignalWindowTitle[] = "TvSignal2";

// The start before the window: nothing unless the session's client speaks the remote-desktop
// protocol and this is the session's first instance (then the program ends at once with 0).
std::optional<platform::NamedMutex> PrepareSignalStart();

class SignalWindow {
  public:
    // `postClose` posts WM_CLOSE to the main window; the key-notice reader calls it.
    SignalWindow(platform::NamedMutex instanceMutex, const SignalTimings& timings,
                 std::function<void()> postClose);
    ~SignalWindow();
    SignalWindow(const SignalWindow&) = delete;
    SignalWindow& operator=(const SignalWindow&) = delete;

    // Windows Sockets 1.0, the liveness responder and the key-notice channel. False: WM_CREATE
    // returns -1; what it made is released already, and OnDestroy releases nothing twice.
    bool OnCreate();

    // The teardown after the window has unregistered its notices: the channel (its reader first),
    // the instance mutex, the responder (stop flag, join), its socket and Windows Sockets.
    // Runs once.
    void OnDestroy();

  private:
    SignalTimings timings_;
    std::function<void()> postClose_;
    std::optional<platform::NamedMutex> instanceMutex_;
    std::unique_ptr<platform::SocketsStartup> sockets_;
    std::unique_ptr<ResponderRecord> responder_;
    std::thread responderThread_;
    ChannelHolder channel_;
};

// The program after its entry: the start, the hidden main window and its message loop. Gives
// the exit code.
int RunSignal(const SignalTimings& timings);

}  // namespace tv
