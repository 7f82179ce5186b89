// Writes one key event message to the mailslots of its session, as TvSignal2 does on a key
// notice from the client: key_event_sender connected|disconnected|other [AGE_MS].

#include <charconv>
#include <cstdio>
#include <cstring>

#include "core/events/key_event_mailslots.h"
#include "tv/platform/clock.h"

int main(int argc, char** argv) {
    const auto config = tv::LoadKeyEventConfig();
    if (argc < 2 || !config) {
        std::fprintf(stderr, "usage: key_event_sender connected|disconnected|other [AGE_MS]\n");
        return 2;
    }
    uint32_t code = 0xFFFFFFFFu;
    if (std::strcmp(argv[1], "connected") == 0) {
        code = config->keyConnectedCode;
    } else if (std::strcmp(argv[1], "disconnected") == 0) {
        code = config->keyDisconnectedCode;
    }
    uint32_t age = 0;
    if (argc > 2) {
        std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), age);
    }
    tv::NotifyMailslots(tv::ComposeKeyEventMessage(tv::platform::TickCount() - age, code, *config));
    return 0;
}
