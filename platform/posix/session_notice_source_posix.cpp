/*
 * A reader thread waits on the own session's notice listener and posts each notice to the loop as
 * a task, so the callback runs on the loop's thread.
 */
#include "session_notice_source_posix.h"

#include "tv/platform/wait.h"

namespace tv::platform::posix {

SessionNoticeSource::SessionNoticeSource(machine::MessageLoop& loop,
                                         std::function<void(SessionNotice)> onNotice)
    : listener_(SessionNoticeListener::Scope::OwnSession) {
    reader_ = std::thread([this, &loop, onNotice = std::move(onNotice)] {
        while (auto notice = listener_.Next(kWaitForever)) {
            loop.Post([onNotice, notice = *notice] { onNotice(notice); });
        }
    });
}

SessionNoticeSource::~SessionNoticeSource() {
    // Close makes the reader's blocked Next return nullopt, which ends its loop so the join can
    // return.
    listener_.Close();
    reader_.join();
}

}  // namespace tv::platform::posix
