// Listens for the session-change notices of its own session and prints each one as
// "notice CODE SESSION"; prints "listening" once it is ready. Ends after COUNT notices
// (default: never).
#include <cstdio>
#include <cstdlib>

#include "tv/platform/session_notices.h"

int main(int argc, char** argv) {
    using tv::platform::SessionNoticeListener;
    const int count = argc > 1 ? std::atoi(argv[1]) : -1;
    SessionNoticeListener listener(SessionNoticeListener::Scope::OwnSession);
    if (!listener.IsListening()) {
        std::printf("not listening\n");
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    for (int seen = 0; count < 0 || seen < count; ++seen) {
        auto notice = listener.Next(tv::platform::kWaitForever);
        if (!notice) {
            return 1;
        }
        std::printf("notice %u %u\n", unsigned(notice->change), notice->session);
        std::fflush(stdout);
    }
    return 0;
}
