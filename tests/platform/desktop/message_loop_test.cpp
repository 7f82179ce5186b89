// The shared message loop of the Linux shells: order of posted messages, timers that repeat
// until killed, watched descriptors, and quitting from another thread.

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "machine/message_loop.h"
#include "tests/support/bounded_thread.h"

using tv::machine::MessageLoop;
using tv::machine::UniqueFd;
using tv::test::BoundedScope;
using tv::test::BoundedThread;

namespace {

// The loop's run, within a bound.
int RunWithin(MessageLoop& loop) {
    // Bounds how long Run may take, naming what was being waited for.
    BoundedScope bound("the message loop to return from Run");
    return loop.Run();
}

}  // namespace

// A message posted from a handler goes after 'c'. Quit(5) stops the run after the current message,
// so 'c' and 'd' stay queued and the second Run brings seen to "abcd".
TEST(MessageLoop, PostedMessagesRunInOrderAndQuitEndsTheLoopWithItsCode) {
    MessageLoop loop;
    // A loop constructed on this thread becomes that thread's Current.
    EXPECT_EQ(MessageLoop::Current(), &loop);
    std::string seen;
    loop.Post([&] { seen += 'a'; });
    loop.Post([&] {
        seen += 'b';
        loop.Post([&] { seen += 'd'; });
        loop.Quit(5);
    });
    loop.Post([&] { seen += 'c'; });
    EXPECT_EQ(RunWithin(loop), 5);
    // Messages behind the quit stay queued for a later run.
    EXPECT_EQ(seen, "ab");
    loop.Post([&] { loop.Quit(0); });
    EXPECT_EQ(RunWithin(loop), 0);
    EXPECT_EQ(seen, "abcd");
}

TEST(MessageLoop, TimerRepeatsUntilKilledAndSettingItAgainReplacesIt) {
    MessageLoop loop;
    int first = 0;
    int second = 0;
    // Timer 7 of window 1 fires three times and is then killed in favour of timer 8. Timer 8's
    // handler replaces itself, so the replacement runs once and quits, and second ends at exactly
    // 2.
    loop.SetTimer(1, 7, 5, [&] {
        if (++first == 3) {
            loop.KillTimer(1, 7);
            loop.SetTimer(1, 8, 5, [&] {
                ++second;
                // Replacing a timer from its own handler keeps one timer of that id.
                loop.SetTimer(1, 8, 5, [&] {
                    ++second;
                    loop.Quit(0);
                });
            });
        }
    });
    RunWithin(loop);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 2);
}

TEST(MessageLoop, KillTimersOfOneWindowLeavesTheOthers) {
    MessageLoop loop;
    bool killedFired = false;
    loop.SetTimer(1, 1, 1, [&] { killedFired = true; });
    loop.SetTimer(1, 2, 1, [&] { killedFired = true; });
    loop.SetTimer(2, 1, 20, [&] { loop.Quit(0); });
    // Both timers of window 1 are removed before the loop runs, so only window 2's 20 ms timer
    // fires, and it quits the loop.
    loop.KillTimers(1);
    RunWithin(loop);
    EXPECT_FALSE(killedFired);
}

TEST(MessageLoop, WatchedDescriptorAndQuitFromAnotherThread) {
    MessageLoop loop;
    // A non-blocking eventfd; each read returns its 8-byte counter.
    UniqueFd event(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    int reads = 0;
    std::optional<BoundedThread> quitter;
    ASSERT_TRUE(loop.Watch(event.get(), [&] {
        uint64_t count;
        ASSERT_EQ(::read(event.get(), &count, sizeof(count)), ssize_t(sizeof(count)));
        ++reads;
        // Unwatching inside the handler stops further dispatches, so reads stays at 1.
        loop.Unwatch(event.get());
        // Quit from another thread must wake the loop and make Run return 9.
        quitter.emplace([&] { loop.Quit(9); });
    }));
    BoundedThread writer([&] {
        const uint64_t one = 1;
        ASSERT_EQ(::write(event.get(), &one, sizeof(one)), ssize_t(sizeof(one)));
    });
    EXPECT_EQ(RunWithin(loop), 9);
    writer.Join("the eventfd's writer to end");
    ASSERT_TRUE(quitter);
    quitter->Join("the quitting thread to end");
    EXPECT_EQ(reads, 1);
}

TEST(MessageLoop, CurrentIsPerThread) {
    MessageLoop loop;
    MessageLoop* other = &loop;
    BoundedThread([&] { other = MessageLoop::Current(); }).Join("the other thread to end");
    // A thread without its own loop sees a null Current.
    EXPECT_EQ(other, nullptr);
}
