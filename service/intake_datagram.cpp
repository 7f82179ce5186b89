/*
 * Decides what the intake answers to one datagram by its first four bytes, compared without regard
 * to ASCII case. A logon record is parsed and queued as a job. An administrator query is answered
 * for a session, and any other datagram is echoed back unchanged. The sender check and job start
 * come in through IntakeActions, so the logic runs without a socket.
 */
#include "service/intake_datagram.h"

#include <algorithm>
#include <cstdio>

#include "base/ascii_text.h"

namespace tv::service {
namespace {

std::vector<uint8_t> Bytes(std::string_view text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Only the first four bytes, or fewer for a shorter datagram. An empty datagram gives an empty tag
// that matches nothing, and it is echoed as an empty answer.
std::string_view Tag(std::span<const uint8_t> datagram) {
    return {reinterpret_cast<const char*>(datagram.data()), std::min<size_t>(datagram.size(), 4)};
}

std::optional<std::vector<uint8_t>> TakeLogonRecord(std::span<const uint8_t> datagram,
                                                    const IntakeActions& actions) {
    // The record is parsed before the sender is checked, so a record that breaks the limits is
    // traced as such whatever its sender.
    auto record = ParseLogonRecord(datagram);
    if (!record) {
        std::printf("logon record dropped: lengths out of bounds\n");
        return std::nullopt;
    }
    // The sender is checked before startJob, so a record from any other account never queues a
    // job.
    if (!actions.senderIsLocalSystem()) {
        std::printf("logon record dropped: sender is not LocalSystem\n");
        return std::nullopt;
    }
    if (!actions.startJob(std::move(*record))) {
        return std::nullopt;
    }
    return Bytes(kLogonRecordAnswer);
}

std::optional<std::vector<uint8_t>> AnswerAdministratorQuery(std::span<const uint8_t> datagram,
                                                             const IntakeActions& actions) {
    if (!actions.senderIsLocalSystem()) {
        std::printf("req5 dropped: sender is not LocalSystem\n");
        return std::nullopt;
    }
    // The receive buffer is zero-filled: a short query asks for session 0.
    std::vector<uint8_t> buffer(kIntakeBufferBytes, 0);
    // HandleDatagram has already limited the datagram to kIntakeBufferBytes, so the copy fits the
    // buffer.
    std::copy(datagram.begin(), datagram.end(), buffer.begin());
    // Bytes 4 to 7 hold the session in little-endian order: 02 00 00 00 asks for session 2.
    const uint32_t session = uint32_t(buffer[4]) | uint32_t(buffer[5]) << 8 |
                             uint32_t(buffer[6]) << 16 | uint32_t(buffer[7]) << 24;
    auto administrator = actions.sessionUserIsAdministrator(session);
    if (!administrator) {
        return buffer;
    }
    return Bytes(*administrator ? kAdministratorAnswer : kUserAnswer);
}

}  // namespace

std::optional<std::vector<uint8_t>> HandleDatagram(std::span<const uint8_t> datagram,
                                                   const IntakeActions& actions) {
    // A datagram longer than the intake buffer gets no answer at all.
    if (datagram.size() > kIntakeBufferBytes) {
        return std::nullopt;
    }
    const std::string_view tag = Tag(datagram);
    if (EqualIgnoringCase(tag, kLogonRecordTag)) {
        return TakeLogonRecord(datagram, actions);
    }
    if (EqualIgnoringCase(tag, kAdministratorQueryTag)) {
        return AnswerAdministratorQuery(datagram, actions);
    }
    return std::vector<uint8_t>(datagram.begin(), datagram.end());
}

}  // namespace tv::service
