// The cost of the simulated machine's LocalSystem sender check: binds a UDP socket on the
// machine's loopback address and asks, ROUNDS times, whether its owner runs as LocalSystem.
// usage (TV_MACHINE set): sender_check_cost [ROUNDS]. Prints the mean time of one check and
// its answer; run it through `tvmachine run --system` for the LocalSystem answer.

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tv/platform/loopback.h"
#include "tv/platform/udp_port_owner.h"
#include "tv/platform/udp_socket.h"

int main(int argc, char** argv) {
    using namespace tv::platform;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
    const SocketsStartup sockets(2, 0);
    UdpSocket socket;
    uint16_t port = 0;
    for (uint16_t candidate = 41000; candidate < 42000 && port == 0; ++candidate) {
        if (socket.BindLoopbackExclusive(candidate)) {
            port = candidate;
        }
    }
    if (rounds <= 0 || port == 0) {
        std::fprintf(stderr, "sender_check_cost: no socket to check\n");
        return 1;
    }
    const UdpEndpoint self{LoopbackAddress(), port};
    bool system = false;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        system = UdpPortOwnerIsLocalSystem(self, {LoopbackAddress(), 57987});
    }
    const std::chrono::duration<double, std::micro> elapsed =
        std::chrono::steady_clock::now() - start;
    std::printf("sender check: %.1f us per check over %d checks, answer %s\n",
                elapsed.count() / rounds, rounds, system ? "LocalSystem" : "not LocalSystem");
    return 0;
}
