#include "tv/platform/main_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_host.h"

namespace tv::platform {
namespace {

constexpr uintptr_t kTimerId = 7;
constexpr uintptr_t kEndTimerId = 8;

// Records the calls in order; what OnCreate and OnTimer do is the test's.
class RecordingProcedure : public MainWindowProcedure {
  public:
    std::function<bool(MainWindow&)> onCreate = [](MainWindow&) { return true; };
    std::function<void(MainWindow&, uintptr_t)> onTimer = [](MainWindow&, uintptr_t) {};

    bool OnCreate(MainWindow& window) override {
        Record("create");
        return onCreate(window);
    }
    bool OnTimer(MainWindow& window, uintptr_t id) override {
        if (id != kTimerId && id != kEndTimerId) {
            return false;
        }
        Record("timer " + std::to_string(id));
        onTimer(window, id);
        return true;
    }
    void OnSessionChange(MainWindow&, uint32_t) override { Record("session change"); }
    void OnDestroy(MainWindow&) override { Record("destroy"); }

    void Record(const std::string& call) {
        std::lock_guard lock(mutex);
        calls.push_back(call);
    }
    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex);
        return calls;
    }

  private:
    std::mutex mutex;
    std::vector<std::string> calls;
};

// Runs the window; a window still running after 30 s is closed, so a close that never comes
// fails the test instead of hanging it, and one that ignores that close too ends the process.
struct BoundedRun {
    std::optional<int> result;
    bool timedOut = false;
};

BoundedRun RunBounded(MainWindow& window, MainWindowProcedure& procedure) {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    BoundedRun run;
    std::thread guard([&] {
        std::unique_lock lock(mutex);
        if (changed.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) {
            return;
        }
        run.timedOut = true;
        window.PostClose();
        if (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) {
            std::fputs("the window ended neither by the test's close nor by a posted one\n",
                       stderr);
            std::abort();
        }
    });
    run.result = window.Run(procedure);
    {
        std::lock_guard lock(mutex);
        done = true;
        changed.notify_all();
    }
    guard.join();
    return run;
}

// A class of its own for every window of the test process.
MainWindowClass TestClass() {
    static int made = 0;
    MainWindowClass windowClass;
    windowClass.className = contract::UniqueName("TvMainWindowTest" + std::to_string(++made) + "_");
    windowClass.title = "main window test";
    return windowClass;
}

TEST(MainWindowTest, TimerFiresUntilKilledAndDestroyEndsTheLoopAfterTheTeardown) {
    MainWindow window(TestClass());
    RecordingProcedure procedure;
    int ticks = 0;
    procedure.onCreate = [](MainWindow& created) {
        created.SetTimer(kTimerId, 10);
        created.ListenForSessionNotices();
        return true;
    };
    // The second tick kills its timer; a later one ends the window well after the killed
    // timer's period.
    procedure.onTimer = [&ticks](MainWindow& running, uintptr_t id) {
        if (id == kEndTimerId) {
            running.KillTimer(kEndTimerId);
            running.Destroy();
        } else if (++ticks == 2) {
            running.KillTimer(kTimerId);
            running.SetTimer(kEndTimerId, 200);
        }
    };
    const BoundedRun run = RunBounded(window, procedure);
    ASSERT_FALSE(run.timedOut) << "the window was not destroyed from its timer";
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(procedure.Calls(),
              (std::vector<std::string>{"create", "timer 7", "timer 7", "timer 8", "destroy"}));
}

TEST(MainWindowTest, FailedCreateTearsDownAndRunsNoLoop) {
    MainWindow window(TestClass());
    RecordingProcedure procedure;
    procedure.onCreate = [](MainWindow&) { return false; };
    const BoundedRun run = RunBounded(window, procedure);
    ASSERT_FALSE(run.timedOut) << "a failed creation ran the loop";
    EXPECT_EQ(run.result, std::nullopt);
    // Windows sends WM_DESTROY for the window it destroys, Wine does not: nothing else runs,
    // and the teardown at most once.
    std::vector<std::string> expected = {"create", "destroy"};
    if (!contract::SimulatedMachine() && procedure.Calls().size() == 1) {
        expected.pop_back();
    }
    EXPECT_EQ(procedure.Calls(), expected);
}

// Another thread closes the running window: by its class (returning once the window has torn
// down) or by the posted close. It starts at the first tick, when the loop runs.
TEST(MainWindowTest, CloseFromAnotherThreadDestroysTheWindow) {
    for (const bool byClass : {true, false}) {
        SCOPED_TRACE(byClass ? "by class" : "posted");
        const MainWindowClass windowClass = TestClass();
        MainWindow window(windowClass);
        RecordingProcedure procedure;
        bool closedByClass = false;
        std::thread closer;
        procedure.onCreate = [](MainWindow& created) {
            created.SetTimer(kTimerId, 10);
            return true;
        };
        procedure.onTimer = [&](MainWindow& running, uintptr_t) {
            running.KillTimer(kTimerId);
            closer = std::thread([&] {
                if (byClass) {
                    closedByClass = CloseMainWindowOfClass(windowClass.className);
                    procedure.Record("close returned");
                } else {
                    window.PostClose();
                }
            });
        };
        const BoundedRun run = RunBounded(window, procedure);
        if (closer.joinable()) {
            closer.join();
        }
        ASSERT_FALSE(run.timedOut) << "the close did not destroy the window";
        EXPECT_EQ(run.result, 0);
        std::vector<std::string> expected = {"create", "timer 7", "destroy"};
        if (byClass) {
            EXPECT_TRUE(closedByClass);
            expected.push_back("close returned");
        }
        EXPECT_EQ(procedure.Calls(), expected);
    }
}

TEST(MainWindowTest, CloseByClassWithoutSuchWindowFails) {
    EXPECT_FALSE(CloseMainWindowOfClass(contract::UniqueName("TvNoSuchWindow")));
}

}  // namespace
}  // namespace tv::platform
