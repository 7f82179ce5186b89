#pragma once

// Delivery of session-change notices on the simulated machine. Every listener binds its own
// AF_UNIX datagram socket under $TV_MACHINE/notices/<session>/ (programs) or
// $TV_MACHINE/notices/service/ (the service); a sender writes each notice to every socket of the
// session and of the service. A full socket makes the sender wait instead of dropping the notice.

#include <cstdint>
#include <string>

namespace tv::machine {

// Wire form of one notice: the change code and the session, native order (one host).
struct NoticeWire {
    uint32_t change;
    uint32_t session;
};

// The folders of the listener sockets: a session's programs, and the service.
std::string SessionNoticeFolder(uint32_t session);
std::string ServiceNoticeFolder();

struct NoticeDelivery {
    uint32_t delivered = 0;
    uint32_t failed = 0;  // listeners alive but not reached within the send time limit
};

// Sends the change (its WTS_* code) of the session to the session's programs and the service.
NoticeDelivery DeliverSessionNotice(uint32_t change, uint32_t session);

}  // namespace tv::machine
