#pragma once

// What the intake does with one datagram: the answer it sends back, and the job it asks for.
// Kept apart from the socket so that every datagram can be tried without one.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "service/logon_record.h"

namespace tv::service {

inline constexpr std::string_view kAdministratorQueryTag = "req5";
inline constexpr std::string_view kLogonRecordAnswer = "pong";
inline constexpr std::string_view kAdministratorAnswer = "admn";
inline constexpr std::string_view kUserAnswer = "user";

struct IntakeActions {
    // Asked only for a record or a query: whether the sender runs as LocalSystem.
    std::function<bool()> senderIsLocalSystem;
    // Whether the user of the session is an administrator; nothing without a user token.
    std::function<std::optional<bool>(uint32_t session)> sessionUserIsAdministrator;
    // Queues the binding job; false when it was dropped.
    std::function<bool(LogonRecord record)> startJob;
};

// The answer to the datagram (empty for an empty datagram), or nothing when none is sent: a
// record or query from a sender that is not LocalSystem, a record that breaks the limits, a
// record whose job could not be queued ("pong" would tell the logon component it was taken).
// `datagram` holds at most kIntakeBufferBytes bytes.
std::optional<std::vector<uint8_t>> HandleDatagram(std::span<const uint8_t> datagram,
                                                   const IntakeActions& actions);

}  // namespace tv::service
