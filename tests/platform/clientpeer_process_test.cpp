// The clientpeer program as tests and scripts run it: a process of its own.

#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/remote/remote_token_session.h"
#include "machine/device_notice.h"
#include "tests/support/bounded_child_posix.h"
#include "tests/support/test_machine.h"

// The spawned program inherits this environment, including TV_SESSION set below.
extern char** environ;

namespace tv {
namespace {

// Spawns clientpeer for session 7 and waits up to 200 × 10 ms for its control file under the test
// machine. It then logs in over a remote token session, sends "end" and expects exit status 0.
TEST(ClientPeerProcess, ServesUntilTheConnectionEnds) {
    const std::string machine = test::TestMachine();
    test::SetSetting("AppLoginKey", "0f0e0d0c0b0a09080706050403020100");
    const uint32_t session = 7;
    ::setenv("TV_SESSION", "7", 1);

    // posix_spawn takes argv as non-const char pointers, hence writable arrays.
    char program[] = CLIENTPEER_PATH;
    char sessionOption[] = "--session";
    char sessionValue[] = "7";
    char* argv[] = {program, sessionOption, sessionValue, nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program, nullptr, nullptr, argv, environ), 0);
    const auto control = machine + "/clientpeer/7";
    for (int i = 0; i < 200 && !std::filesystem::exists(control); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    {
        RemoteTokenSession remote(ExchangeMutexOwner::Channel, {4, 50, 5000});
        // The session's output goes to the captured stdout and is discarded.
        testing::internal::CaptureStdout();
        EXPECT_EQ(remote.appLogin(), 1);
        EXPECT_EQ(remote.getTokenCount(0), 0) << "no client keys yet";
        testing::internal::GetCapturedStdout();
    }

    // The test expects the "end" control message to end the process; WaitChildWithin bounds the
    // wait for it.
    ASSERT_TRUE(machine::SendClientPeerControl(session, "end"));
    const auto status = test::WaitChildWithin(pid, "clientpeer to end on \"end\"");
    ASSERT_TRUE(status) << "clientpeer did not end on \"end\"";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace
}  // namespace tv
