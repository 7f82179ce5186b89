// Stands in for TvWarden2 or TvSignal2 in the watchdog's tests: answers the liveness probe of
// its own session until it is ended, on the TvSignal2 port when its file name says "signal".
// It prints "answered" for every probe, so a test counts the watchdog's ticks instead of
// guessing them from the time that passed.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "core/liveness/liveness_protocol.h"
#include "tv/platform/session_self.h"
#include "tv/platform/udp_socket.h"

int main(int, char** argv) {
    std::string name = argv[0];
    for (char& c : name) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    const uint32_t session = tv::platform::CurrentSessionId();
    const uint16_t port = name.find("signal") != std::string::npos ? tv::SignalProbePort(session)
                                                                   : tv::WardenProbePort(session);
    tv::platform::SocketsStartup sockets(2, 0);
    tv::platform::UdpSocket socket;
    if (!socket.BindLoopbackExclusive(port)) {
        return 1;
    }
    std::vector<uint8_t> buffer(tv::kWardenResponderBufferSize);
    for (;;) {
        const tv::platform::WaitResult waited = socket.WaitReadable(1000);
        if (waited == tv::platform::WaitResult::kFailed) {
            return 1;
        }
        if (waited == tv::platform::WaitResult::kTimeout) {
            continue;
        }
        const tv::platform::ReceiveResult received = socket.Receive(buffer.data(), buffer.size());
        if (received.status != tv::platform::ReceiveStatus::kReceived) {
            continue;
        }
        const auto answer =
            tv::ResponderAnswer(std::span<const uint8_t>(buffer.data(), received.length));
        socket.SendTo(received.sender, answer.data(), answer.size());
        std::printf("answered\n");
        std::fflush(stdout);
    }
}
