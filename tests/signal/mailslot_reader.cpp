// A reader of the session's key event mailslots, as the readers outside the suite are:
// mailslot_reader ENTRY... creates those entries of KeyEventMailslots (0..4) in its session,
// prints "ready", then one line per message: "ENTRY\tconnected", "ENTRY\tdisconnected" or
// "ENTRY\tinvalid" (wrong size, stale, wrong key or unknown code). Runs until it is ended.

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/events/key_event_mailslots.h"
#include "tv/platform/clock.h"
#include "tv/platform/mailslot.h"
#include "tv/platform/session_self.h"

int main(int argc, char** argv) {
    // Line buffering sends each line out as soon as it ends, so a process reading the pipe sees
    // "ready" and each message without waiting for a full buffer.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const auto config = tv::LoadKeyEventConfig();
    if (argc < 2 || !config) {
        std::fprintf(stderr, "usage: mailslot_reader ENTRY... (EventKey and codes set)\n");
        return 2;
    }
    std::vector<std::pair<size_t, std::unique_ptr<tv::platform::Mailslot>>> slots;
    for (int i = 1; i < argc; ++i) {
        size_t entry = 0;
        auto [end, error] = std::from_chars(argv[i], argv[i] + std::strlen(argv[i]), entry);
        // The whole argument must be a decimal number: "1x" stops before the end and is refused,
        // as is any entry at or past the size of kKeyEventMailslots.
        if (error != std::errc() || *end != '\0' || entry >= std::size(tv::kKeyEventMailslots)) {
            std::fprintf(stderr, "mailslot_reader: no entry %s\n", argv[i]);
            return 2;
        }
        auto slot = tv::platform::Mailslot::Create(
            tv::KeyEventMailslotName(entry, tv::platform::CurrentSessionId()), 0);
        if (!slot) {
            std::fprintf(stderr, "mailslot_reader: cannot create entry %zu\n", entry);
            return 1;
        }
        slots.emplace_back(entry, std::move(slot));
    }
    std::mutex output;
    std::vector<std::thread> readers;
    for (auto& [entry, slot] : slots) {
        // Each thread gets its entry by value and a raw pointer. The mailslots stay owned by
        // slots, which is not changed after the loop above and lives until every thread is joined.
        readers.emplace_back([&, entry = entry, slot = slot.get()] {
            uint8_t buffer[128];
            for (;;) {
                auto read = slot->Read(buffer, sizeof buffer);
                if (read.status == tv::platform::MailslotReadStatus::kEnded) {
                    return;
                }
                // A read that is neither a message nor the end counts as invalid, and so does a
                // message the check refuses.
                auto code = read.status == tv::platform::MailslotReadStatus::kMessage
                                ? tv::CheckKeyEventMessage(buffer, read.length,
                                                           tv::platform::TickCount(), *config)
                                : std::nullopt;
                // Any accepted code other than keyConnectedCode prints as disconnected.
                const char* word = !code                               ? "invalid"
                                   : *code == config->keyConnectedCode ? "connected"
                                                                       : "disconnected";
                // One lock shared by all threads keeps each printed line whole.
                std::lock_guard lock(output);
                std::printf("%zu\t%s\n", entry, word);
            }
        });
    }
    // Printed only after every mailslot was created, so a sender that waits for it cannot miss any
    // of them.
    std::printf("ready\n");
    for (auto& reader : readers) {
        reader.join();
    }
    return 0;
}
