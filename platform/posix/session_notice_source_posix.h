#pragma once

// Session-change notices of the own session as posted messages of a machine message loop.

#include <functional>
#include <thread>

#include "machine/message_loop.h"
#include "tv/platform/session_notices.h"

namespace tv::platform::posix {

// The session-change notices of the own session, delivered as posted messages of a loop: a
// reader thread waits on the listener (no polling) and posts each notice to the loop.
class SessionNoticeSource {
  public:
    SessionNoticeSource(machine::MessageLoop& loop, std::function<void(SessionNotice)> onNotice);
    // Closes the listener and joins the reader; posts already made still run in the loop.
    ~SessionNoticeSource();
    SessionNoticeSource(const SessionNoticeSource&) = delete;
    SessionNoticeSource& operator=(const SessionNoticeSource&) = delete;

  private:
    SessionNoticeListener listener_;
    std::thread reader_;
};

}  // namespace tv::platform::posix
