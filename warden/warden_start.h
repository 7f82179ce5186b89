#pragma once

// TvWarden2's start-up before its main window: the single instance, "/stop", TvSignal2 in a
// remote-desktop session and the SessionData values.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include "core/session/session_token_values.h"
#include "tv/platform/named_mutex.h"
#include "tv/platform/udp_socket.h"
#include "warden/warden_timings.h"

namespace tv {

constexpr char kInstanceMutexName[] = "vonel.tvwarden2";
constexpr char kWardenWindowClass[] = "TVWARDEN2";
constexpr char kWardenWindowTitle[] = "TvWarden2";
constexpr char kSignalImage[] = "TvSignal2.exe";

// Exit codes of the program.
constexpr int kExitStopHandled = 1;
constexpr int kExitNotWatching = 0;

// The whole command-line text is "/stop", ignoring case.
bool IsStopCommand(std::string_view commandLine);

// 1 when the own session's client speaks the remote-desktop protocol, else 0 (also when the
// query fails). Asked once; later calls give the cached answer. UI thread only.
int IsRemoteSession();

// Probes TvSignal2 of the own session and starts it beside this program when it does not
// answer. Needs Windows Sockets started.
void EnsureSignalRuns(uint32_t probeWaitMs);

// What the main window starts with.
struct WardenStart {
    std::optional<platform::NamedMutex> instanceMutex;
    std::unique_ptr<platform::SocketsStartup> sockets;  // remote-desktop sessions only
    TokenValues logonKey;
};

// The start-up steps up to the window: an exit code, or what the window needs.
// `closeRunningInstance` finds the running instance's window and sends it the close; it
// returns once that instance has handled it.
std::variant<int, WardenStart> PrepareWardenStart(
    std::string_view commandLine, const WardenTimings& timings,
    const std::function<void()>& closeRunningInstance);

}  // namespace tv
