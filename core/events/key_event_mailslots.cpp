/*
 * Names and writes the per-session key event mailslots. SendKeyEvent composes a time-stamped,
 * enciphered message, and NotifyMailslots sends it to each of them.
 */
#include "core/events/key_event_mailslots.h"

#include <array>
#include <cstdio>
#include <memory>

#include "tv/platform/clock.h"
#include "tv/platform/mailslot.h"
#include "tv/platform/session_self.h"

namespace tv {

std::string KeyEventMailslotName(size_t entry, uint32_t session) {
    char digits[16];
    // Session 42 gives "000000042"; the 16 bytes hold the nine digits with room to spare.
    std::snprintf(digits, sizeof(digits), "%09d", int(session));
    return std::string(kKeyEventMailslots[entry]) + digits;
}

void NotifyMailslots(const KeyEventMessage& message) {
    const uint32_t session = platform::CurrentSessionId();
    std::array<std::unique_ptr<platform::MailslotWriter>, std::size(kKeyEventMailslots)> slots;
    // All writers are opened first and then written in array order; those that failed to open stay
    // null and are skipped.
    for (size_t i = 0; i < slots.size(); ++i) {
        slots[i] = platform::MailslotWriter::OpenExisting(KeyEventMailslotName(i, session));
    }
    for (auto& slot : slots) {
        if (slot) {
            slot->Write(message.data(), message.size());
        }
    }
}

void SendKeyEvent(const KeyEventConfig& config, uint32_t code) {
    NotifyMailslots(ComposeKeyEventMessage(platform::TickCount(), code, config));
}

}  // namespace tv
