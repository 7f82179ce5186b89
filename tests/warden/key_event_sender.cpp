// Writes one key event message to the mailslots of its session, as TvSignal2 does on a key
// notice from the client: key_event_sender connected|disconnected|other [AGE_MS]
// [--time-until FILE]. With --time-until it then waits until FILE is not empty and prints the
// milliseconds from the write to then (the removal benchmark).

#include <sys/stat.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/events/key_event_mailslots.h"
#include "tv/platform/clock.h"

int main(int argc, char** argv) {
    const auto config = tv::LoadKeyEventConfig();
    if (argc < 2 || !config) {
        std::fprintf(stderr,
                     "usage: key_event_sender connected|disconnected|other [AGE_MS] "
                     "[--time-until FILE]\n");
        return 2;
    }
    uint32_t code = 0xFFFFFFFFu;
    if (std::strcmp(argv[1], "connected") == 0) {
        code = config->keyConnectedCode;
    } else if (std::strcmp(argv[1], "disconnected") == 0) {
        code = config->keyDisconnectedCode;
    }
    uint32_t age = 0;
    const char* until = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--time-until") == 0 && i + 1 < argc) {
            until = argv[++i];
        } else {
            std::from_chars(argv[i], argv[i] + std::strlen(argv[i]), age);
        }
    }
    const auto start = std::chrono::steady_clock::now();
    tv::NotifyMailslots(tv::ComposeKeyEventMessage(tv::platform::TickCount() - age, code, *config));
    if (until != nullptr) {
        struct stat info {};
        while (::stat(until, &info) != 0 || info.st_size == 0) {
        }
        const std::chrono::duration<double, std::milli> elapsed =
            std::chrono::steady_clock::now() - start;
        std::printf("%.1f\n", elapsed.count());
    }
    return 0;
}
