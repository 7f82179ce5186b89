// TvSignal2's main window when WM_CREATE fails: everything it made is released once, and the
// WM_DESTROY that follows releases nothing twice (ASan watches the second teardown).

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include "signal/signal_window.h"
#include "tests/support/test_machine.h"

namespace tv {
namespace {

// No new descriptor can be made while it lives, so the responder's socket cannot be.
class DescriptorsExhausted {
  public:
    DescriptorsExhausted() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowestFree = ::dup(0);
        ::close(lowestFree);
        rlimit tight = saved_;
        tight.rlim_cur = rlim_t(lowestFree);
        ::setrlimit(RLIMIT_NOFILE, &tight);
    }
    ~DescriptorsExhausted() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

  private:
    rlimit saved_{};
};

TEST(SignalWindow, FailedCreateReleasesOnceAndFreesTheInstanceMutex) {
    ::setenv("TV_SESSION", "5", 1);
    auto mutex = platform::NamedMutex::Create(kSignalInstanceMutexName);
    ASSERT_TRUE(mutex);
    ASSERT_FALSE(mutex->AlreadyExisted());
    SignalWindow window(std::move(*mutex), SignalTimings{}, [] {});
    {
        DescriptorsExhausted exhausted;
        EXPECT_FALSE(window.OnCreate());
    }
    {
        auto again = platform::NamedMutex::Create(kSignalInstanceMutexName);
        ASSERT_TRUE(again);
        EXPECT_FALSE(again->AlreadyExisted()) << "the failed create kept the instance mutex";
    }
    window.OnDestroy();
    window.OnDestroy();
}

}  // namespace
}  // namespace tv
