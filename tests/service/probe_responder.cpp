// Stands in for TvWarden2 or TvSignal2 in the watchdog's tests: answers the liveness probe of
// its own session until it is ended, on the TvSignal2 port when its file name says "signal".
#include <cctype>
#include <string>

#include "core/liveness/ping_responder.h"
#include "tv/platform/session_self.h"
#include "tv/platform/udp_socket.h"

int main(int, char** argv) {
    std::string name = argv[0];
    for (char& c : name) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    const bool signal = name.find("signal") != std::string::npos;
    const uint32_t session = tv::platform::CurrentSessionId();
    tv::platform::SocketsStartup sockets(2, 0);
    tv::platform::UdpSocket socket;
    const tv::ResponderForm form =
        signal ? tv::ResponderForm{tv::SignalProbePort(session), tv::kSignalResponderBufferSize}
               : tv::WardenResponderForm(session);
    tv::RunPingResponder(socket, form);
    return 0;
}
