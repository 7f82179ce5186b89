/*
 * Tests process control: starting the sleeper as a child, finding it in the process list by image
 * name, ending it from outside, and finding tools in the system folder. The sleeper's path comes
 * from TV_TEST_SLEEPER.
 */
#include "tv/platform/processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tv/platform/clock.h"
#include "tv/platform/paths.h"
#include "tv/platform/session_self.h"

namespace tv::platform {
namespace {

constexpr char kSleeperImage[] = "tv_test_sleeper.exe";

std::vector<ProcessEntry> Sleepers() {
    auto all = EnumerateProcesses();
    std::vector<ProcessEntry> found;
    if (all) {
        std::copy_if(all->begin(), all->end(), std::back_inserter(found),
                     [](const ProcessEntry& e) { return e.image == kSleeperImage; });
    }
    return found;
}

// Started processes show up in the list once they run.
std::vector<ProcessEntry> WaitForSleepers(size_t count) {
    std::vector<ProcessEntry> found;
    // Polls up to 200 times with 10 ms sleeps, about 2 s in all, and returns the last list found,
    // which may hold fewer than count.
    for (int i = 0; i < 200 && (found = Sleepers()).size() < count; ++i) {
        SleepMs(10);
    }
    return found;
}

TEST(Processes, ChildIsListedInTheCallersSessionAndEndsFromOutside) {
    const char* sleeper = std::getenv("TV_TEST_SLEEPER");
    ASSERT_NE(sleeper, nullptr);
    // No sleeper may run beforehand, or the count of exactly one below would not hold.
    ASSERT_TRUE(Sleepers().empty());
    ASSERT_TRUE(StartChildProcess(sleeper, {"30"}));
    auto found = WaitForSleepers(1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].session, CurrentSessionId());

    EXPECT_EQ(EndProcessRemotely(found[0].id), EndProcessResult::Ended);
    EXPECT_TRUE(Sleepers().empty());
    // A second end of the same id must not report Ended, because the process is gone.
    EXPECT_NE(EndProcessRemotely(found[0].id), EndProcessResult::Ended);
}

TEST(Processes, StartOfAMissingProgramFails) {
    EXPECT_FALSE(StartChildProcess("no-such-folder/no-such-program.exe"));
}

// The tools a program starts by name are the files of the system folder it reports.
TEST(Processes, SystemToolsLieInTheSystemFolder) {
    for (const char* tool : {"taskkill.exe", "icacls.exe", "wevtutil.exe"}) {
        EXPECT_TRUE(FileExists(JoinPath(SystemFolder(), tool))) << SystemFolder() << " " << tool;
    }
}

TEST(Processes, SystemToolMustBeABareNameOfTheSystemFolder) {
    // The empty name, dot names, paths with a folder part and a tool absent from the system folder
    // are all refused.
    for (const char* tool :
         {"", ".", "..", "../taskkill.exe", "sub/tool.exe", "no-such-tool.exe"}) {
        EXPECT_FALSE(RunSystemTool(tool, {})) << tool;
    }
}

}  // namespace
}  // namespace tv::platform
