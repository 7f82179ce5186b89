#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/events/key_event_message.h"

namespace tv {

// The five per-session mailslots that receive key event messages, in the order of writing;
// each name is completed by the session number in nine zero-padded decimal digits ("%09d").
inline constexpr const char* kKeyEventMailslots[5] = {
    "\\\\.\\mailslot\\tolvane2_vonel\\",  "\\\\.\\mailslot\\tvquillet_vonel\\",
    "\\\\.\\mailslot\\tvdialset_vonel\\", "\\\\.\\mailslot\\tvwarden2_vonel\\",
    "\\\\.\\mailslot\\test_vonel\\",
};

// TvWarden2 reads this one.
constexpr size_t kWardenMailslotEntry = 3;

// Entry `entry` (0..4) of KeyEventMailslots for a session.
std::string KeyEventMailslotName(size_t entry, uint32_t session);

// Writes the message once to each of the five mailslots of the own session that exists at
// this moment; missing mailslots and failed writes are passed over silently.
void NotifyMailslots(const KeyEventMessage& message);

// Composes a message with the current tick count and `code` and writes it to the mailslots.
void SendKeyEvent(const KeyEventConfig& config, uint32_t code);

}  // namespace tv
