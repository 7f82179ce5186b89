#pragma once

// The behaviour of TvWarden2's hidden main window; RunWarden turns its messages (WM_CREATE,
// WM_TIMER 7, WM_WTSSESSION_CHANGE, WM_DESTROY) into these calls.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "tv/platform/udp_socket.h"
#include "warden/disconnect_decision.h"
#include "warden/token_list.h"
#include "warden/warden_start.h"
#include "warden/warden_timings.h"

namespace tv {

constexpr uintptr_t kPollTimerId = 7;

enum class CreateOutcome {
    Failed,    // WM_CREATE returns -1: the window is destroyed and the program ends with 0
    Idle,      // the responder did not start: the window stays, nothing is watched
    Watching,  // arm the poll timer (FirstPollMs) and register for session notices
};

class WardenWindow {
  public:
    WardenWindow(WardenStart start, const WardenTimings& timings);
    ~WardenWindow();
    WardenWindow(const WardenWindow&) = delete;
    WardenWindow& operator=(const WardenWindow&) = delete;

    CreateOutcome OnCreate();

    // The first arming of the poll timer: remote-desktop sessions only.
    std::optional<uint32_t> FirstPollMs() const;

    // The poll timer fired (and was killed): refresh, decide, and the next arming, or nothing
    // when watching by polling has ended.
    std::optional<uint32_t> OnPollTimer();

    // Lock, disconnect (console or remote) and log-off end the program.
    static bool EndsOnSessionChange(uint32_t code);

    // The teardown after the window has unregistered its notices and killed the timer: the
    // token list (its reader and key thread first), the responder, the instance mutex and
    // Windows Sockets. Runs once.
    void OnDestroy();

  private:
    WardenTimings timings_;
    DisconnectDecision decision_;
    std::optional<platform::NamedMutex> instanceMutex_;
    std::unique_ptr<platform::SocketsStartup> sockets_;
    std::unique_ptr<platform::UdpSocket> responderSocket_;
    std::thread responder_;
    std::unique_ptr<TokenList> list_;
    bool destroyed_ = false;
};

// The program after its entry: the start-up, the hidden main window and its message loop.
// Gives the exit code.
int RunWarden(std::string_view commandLine, const WardenTimings& timings);

}  // namespace tv
