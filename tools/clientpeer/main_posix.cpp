// clientpeer --session S [--fault NAME] [--names version|all] [--notice-times FILE]: the
// client-side remote-desktop peer of session S on the simulated machine, offering the channel
// names of the machine's Windows version (or those of every version). Runs until tvmachine ends
// the remote connection or a signal stops it. FILE gets the time each notice is written, in
// microseconds since 1970.

#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "peer_server.h"

namespace {

tv::peer::PeerServer* g_server = nullptr;

void OnSignal(int) {
    if (g_server != nullptr) {
        g_server->stop();
    }
}

int Usage() {
    std::fprintf(stderr,
                 "usage: clientpeer --session S [--fault NAME] [--names version|all]\n"
                 "                  [--notice-times FILE]\n"
                 "  faults: none refuse-login plain-echo zero-session lying-key-length\n"
                 "          fail-status lying-length short-plaintext silent\n"
                 "  names: the channel names of the machine's Windows version (default) or\n"
                 "         those of every version\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    uint32_t session = 0;
    bool haveSession = false;
    tv::peer::PeerFault fault = tv::peer::PeerFault::None;
    tv::peer::PeerNames names = tv::peer::PeerNames::OfVersion;
    std::string noticeTimes;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string_view option(argv[i]), value(argv[i + 1]);
        if (option == "--session") {
            auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), session);
            haveSession = error == std::errc() && end == value.data() + value.size();
        } else if (option == "--fault") {
            auto parsed = tv::peer::ParsePeerFault(value);
            if (!parsed) {
                return Usage();
            }
            fault = *parsed;
        } else if (option == "--names" && (value == "version" || value == "all")) {
            names = value == "all" ? tv::peer::PeerNames::All : tv::peer::PeerNames::OfVersion;
        } else if (option == "--notice-times") {
            noticeTimes = value;
        } else {
            return Usage();
        }
    }
    if (!haveSession || argc % 2 == 0) {
        return Usage();
    }
    tv::peer::PeerServer server(session, fault, names);
    server.stampNoticesInto(noticeTimes);
    if (!server.listen()) {
        std::fprintf(stderr, "clientpeer: cannot listen for session %u\n", session);
        return 1;
    }
    g_server = &server;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::printf("clientpeer listening for session %u\n", session);
    std::fflush(stdout);
    server.run();
    g_server = nullptr;
    return 0;
}
