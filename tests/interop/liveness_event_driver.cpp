// The two per-session contracts of TvWarden2 on their own: the liveness responder on 47590 plus
// the session number, and the key-event reader on the session's tvwarden2 mailslot. Prints
// "ready" once both listen and "owner refresh" / "owner decision N" when the reader calls its
// owner; ends after the reader has ended.

#include <cstdio>
#include <thread>

#include "core/events/event_listener.h"
#include "core/liveness/ping_responder.h"
#include "tv/platform/clock.h"
#include "tv/platform/udp_socket.h"

int main() {
    tv::platform::SocketsStartup sockets(2, 0);
    tv::platform::UdpSocket socket;
    std::thread responder([&socket] { tv::PingResponder(socket); });

    bool called = false;
    tv::EventListenerOwner owner{[] {
                                     std::printf("owner refresh\n");
                                     return 0;
                                 },
                                 [&called](int entries) {
                                     std::printf("owner decision %d\n", entries);
                                     std::fflush(stdout);
                                     called = true;
                                     return 0;
                                 }};
    auto listener = tv::StartEventListener(tv::EventListenerForm::kWarden, owner);
    if (!listener) {
        std::printf("no listener\n");
        socket.Interrupt();
        responder.join();
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (!called) {
        tv::platform::SleepMs(10);
    }
    // Later messages must not reach the owner again: give them time to arrive.
    tv::platform::SleepMs(500);
    listener->Stop();
    socket.Interrupt();
    responder.join();
    return 0;
}
