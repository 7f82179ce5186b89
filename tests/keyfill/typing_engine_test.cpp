#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "keyfill/jis_character_map.h"
#include "keyfill/keyfill_panel.h"
#include "keyfill/macro_bytes.h"
#include "keyfill/typing_engine.h"
#include "keyfill/typing_timings.h"
#include "typing_test_ports.h"

namespace tv {
namespace {

using Events = std::vector<std::string>;

struct MacroCase {
    const char* name;
    std::string text;
    Events expected;  // folded: "41" a paced press of 0x41, "+41" the same with its own Shift
};

class MacroTable : public ::testing::TestWithParam<MacroCase> {};

TEST_P(MacroTable, RecordsKeysWaitsAndPrograms) {
    test::TypingRecorder recorder;
    RunMacro(GetParam().text, recorder.Ports());
    EXPECT_EQ(recorder.Folded(), GetParam().expected);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Macro, MacroTable,
    ::testing::Values(
        // Waits: x and two decimal digits read as a hexadecimal count of 500 ms.
        MacroCase{"WaitCountIsHex", "\x07x10", {"sleep 8000"}},
        MacroCase{"WaitCountUpperX", "\x07X05", {"sleep 2500"}},
        MacroCase{"WaitCountZero", "\x07x00", {}},
        MacroCase{"WaitCountNotDecimal", "\x07x0A", {"sleep 500", "58", "30", "+41"}},
        MacroCase{"WaitCountShort", "\x07x1", {"sleep 500", "58", "31"}},
        MacroCase{"WaitAtEnd", "a\x07", {"41", "sleep 500"}},
        // Toggles hold a modifier; the held Shift serves every key.
        MacroCase{"ShiftToggle",
                  "\x10"
                  "a\x10",
                  {"down 10", "41", "up 10"}},
        MacroCase{"ShiftToggleUpperCase",
                  "\x10"
                  "A_\x10",
                  {"down 10", "41", "E2", "up 10"}},
        MacroCase{"CtrlToggle",
                  "\x11"
                  "c\x11",
                  {"down 11", "43", "up 11"}},
        MacroCase{"AltToggle",
                  "\x12"
                  "f\x12",
                  {"down 12", "46", "up 12"}},
        // Raw keys.
        MacroCase{"RawEnter", "\x02\x0d", {"0D"}}, MacroCase{"RawKeyHighByte", "\x02\xE2", {"E2"}},
        MacroCase{"RawAtEnd", "a\x02", {"41"}},
        // Program starts.
        MacroCase{"Run5", "\x05\"notepad\"", {"run [notepad] []"}},
        MacroCase{"Run6TypingGoesOn", "\x06\"notepad\"x", {"run [notepad] []", "58"}},
        MacroCase{"KillFirst",
                  "\x05\x04\"C:\\Tools\\viewer.com\"",
                  {"kill viewer.exe", "run [C:\\Tools\\viewer.com] []"}},
        MacroCase{"SingleQuotedProgram", "\x05\"'prog'  -x\"", {"run [prog] [-x]"}},
        MacroCase{"SingleQuotedPathWithBlanks",
                  "\x05\"'C:\\Program Files\\a b.exe' -x y\"",
                  {"run [C:\\Program Files\\a b.exe] [-x y]"}},
        MacroCase{"SingleQuotedNoParameters", "\x05\"'prog'\"", {"run [prog] []"}},
        MacroCase{"NoOpeningQuoteSwallowsOneByte",
                  "\x05"
                  "abc",
                  {"42", "43"}},
        MacroCase{"NoClosingQuoteEndsTyping", "\x05\"notepad x", {}},
        MacroCase{"NoClosingSingleQuoteRunsNothing", "\x05\x04\"'prog -x\"a", {"41"}},
        MacroCase{"RunAtEnd", "a\x05", {"41"}}, MacroCase{"KillFlagAtEnd", "a\x05\x04", {"41"}},
        // The character map.
        MacroCase{"Underscore", "_", {"+E2"}}, MacroCase{"BackslashAndBar", "\\|", {"DC", "+DC"}},
        MacroCase{"Blank", " ", {"20"}},
        MacroCase{"LettersDigitsSigns", "aZ0?=@", {"41", "+5A", "30", "+BF", "+BD", "C0"}},
        MacroCase{"UnmappedBytesAreTheirOwnKey", "\x09\x0d\x1b", {"09", "0D", "1B"}},
        MacroCase{"TextEndsAtZero", "a\0b"s, {"41"}},
        // Shift-JIS: one Unicode input per pair.
        MacroCase{"Kanji", "\x88\x9f", {"unicode 4E9C"}},
        MacroCase{"HalfWidthKatakanaTakesNextByte",
                  "\xb1"
                  "Ab",
                  {"unicode FF71", "42"}},
        MacroCase{"LeadByteAtEnd", "a\x88", {"41", "unicode 30FB"}}),
    [](const auto& test) { return std::string(test.param.name); });

struct JobRun {
    test::TypingRecorder recorder;
    std::atomic<int> flag{1};
    int resets = 0;

    Events Run(const std::string& text) {
        TypingThread(std::make_unique<TypingJob>(&flag, text, [this] { ++resets; }),
                     recorder.Ports());
        return recorder.Folded();
    }
};

TEST(TypingJob, WaitsArmsHookPreparesTypesAndEnds) {
    JobRun run;
    EXPECT_EQ(run.Run("a"), (Events{"sleep 5000", "set hook", "down 10", "up 10", "sleep 500",
                                    "down 10", "down 1D", "up 1D", "up 10", "41", "release hook"}));
    EXPECT_EQ(run.flag.load(), 0);
    EXPECT_EQ(run.resets, 1);
}

TEST(TypingJob, KeyPressIsPacedAfterDownAndUp) {
    test::TypingRecorder recorder;
    RunMacro("A", recorder.Ports());
    EXPECT_EQ(recorder.events,
              (Events{"down 10", "down 41", "sleep 25", "up 41", "up 10", "sleep 25"}));
}

TEST(TypingJob, CapsLockIsSwitchedOffFirst) {
    JobRun run;
    run.recorder.capital = 1;
    EXPECT_EQ(run.Run(""), (Events{"sleep 5000", "set hook", "down 10", "up 10", "sleep 500",
                                   "down 10", "down 14", "up 14", "up 10", "sleep 250", "down 10",
                                   "down 1D", "up 1D", "up 10", "release hook"}));
}

TEST(TypingJob, PasswordFieldTypesNothingAndEnablesTheButton) {
    JobRun run;
    run.recorder.passwordField = 1;
    EXPECT_EQ(run.Run("secret"),
              (Events{"sleep 5000", "set hook", "down 10", "up 10", "pass field", "release hook"}));
    EXPECT_EQ(run.flag.load(), 0);
    EXPECT_EQ(run.resets, 1);
}

TEST(TypingJob, UnpairedTogglesAreReleasedShiftCtrlAlt) {
    JobRun run;
    const Events events = run.Run("\x12\x11\x10");
    const Events tail(events.end() - 4, events.end());
    EXPECT_EQ(tail, (Events{"up 10", "up 11", "up 12", "release hook"}));
}

TEST(TypingJob, PairedToggleIsNotReleasedAgain) {
    JobRun run;
    const Events events = run.Run("\x10\x10");
    EXPECT_EQ(Events(events.end() - 3, events.end()), (Events{"down 10", "up 10", "release hook"}));
}

struct StopCase {
    const char* name;
    std::string text;
    const char* stopAfter;
    Events expected;  // folded
};

class JobStop : public ::testing::TestWithParam<StopCase> {};

// The program ends during a job: no key stays down, nothing more is typed, the hook goes (if
// it was armed), the flag is cleared and the dialog, which goes with the program, is left.
TEST_P(JobStop, EndStepsLetEveryKeyGo) {
    JobRun run;
    run.recorder.stopAfter = GetParam().stopAfter;
    EXPECT_EQ(run.Run(GetParam().text), GetParam().expected);
    EXPECT_EQ(run.flag.load(), 0);
    EXPECT_EQ(run.resets, 0);
}

const Events kPrepared{"sleep 5000", "set hook", "down 10", "up 10", "sleep 500",
                       "down 10",    "down 1D",  "up 1D",   "up 10"};

Events Prepared(Events rest) {
    Events events = kPrepared;
    events.insert(events.end(), rest.begin(), rest.end());
    return events;
}

INSTANTIATE_TEST_SUITE_P(
    TypingJob, JobStop,
    ::testing::Values(StopCase{"InTheStartWait",
                               "\x11"
                               "a",
                               "sleep 5000",
                               {"sleep 5000"}},
                      StopCase{"InThePreparePause",
                               "a",
                               "sleep 500",
                               {"sleep 5000", "set hook", "down 10", "up 10", "sleep 500",
                                "release hook"}},
                      StopCase{"InAMacroWaitWithCtrlHeld", "\x11\x07x10a\x11", "sleep 8000",
                               Prepared({"down 11", "sleep 8000", "up 11", "release hook"})},
                      StopCase{"InAKeyPressWithShiftHeld",
                               "\x10"
                               "ab\x10",
                               "down 41", Prepared({"down 10", "41", "up 10", "release hook"})}),
    [](const auto& test) { return std::string(test.param.name); });

// The program's own stop: it cuts a long macro wait short and returns once the job has let
// its Ctrl go.
TEST(TypingJob, StopTypingEndsALongWaitAndAwaitsTheEndSteps) {
    PanelState state;
    state.typingFlag.store(1);
    test::TypingRecorder recorder;
    std::atomic<bool> waiting{false};
    TypingPorts ports = recorder.Ports();
    ports.sleep = [&](uint32_t ms) {
        if (ms > kTypingStartDelayMs) {
            waiting.store(true);
            state.stop.Sleep(ms);
        }
    };
    ports.stopRequested = [&] { return state.stop.Requested(); };
    std::thread job([&] {
        TypingThread(std::make_unique<TypingJob>(&state.typingFlag, "\x11\x07x20a", nullptr),
                     ports);
    });
    for (int i = 0; i < 1000 && !waiting.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(waiting.load()) << "the job never reached its wait";
    StopTyping(state);
    EXPECT_EQ(state.typingFlag.load(), 0) << "the job did not end within StopTyping's bound";
    job.join();
    EXPECT_EQ(Events(recorder.events.end() - 2, recorder.events.end()),
              (Events{"up 11", "release hook"}));
}

TEST(ImageName, FolderStrippedExtensionReplaced) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Tools\\viewer.com", "viewer.exe"},
        {"notepad", "notepad.exe"},
        {"notepad.exe", "notepad.exe"},
        {"C:\\a.b\\tool", "tool.exe"},
        {"x.tar.gz", "x.tar.exe"},
        {"\x95\x5c.bat", "\x95\x5c.exe"},  // 0x5C as a trail byte is no separator
        {"D:tool.cmd", "tool.exe"},
    };
    for (const auto& [program, image] : cases) {
        EXPECT_EQ(ImageNameOfProgram(program), image) << program;
    }
}

TEST(MacroBytes, ParseHexPair) {
    const std::pair<const char*, int> cases[] = {
        {"00", 0}, {"10", 16},  {"99", 153}, {"aF", 175}, {"Ff", 255},
        {"0", -1}, {"100", -1}, {"0g", -1},  {"", -1},    {" 1", -1},
    };
    for (const auto& [text, expected] : cases) {
        int value = -7;
        const int result = ParseHexPair(text, value);
        EXPECT_EQ(result, expected < 0 ? -1 : 0) << text;
        EXPECT_EQ(value, expected < 0 ? -7 : expected) << text;
    }
}

TEST(MacroBytes, LeadBytesFrom0x80) {
    EXPECT_EQ(IsLeadByte(0x7F), 0);
    EXPECT_EQ(IsLeadByte(0x80), 1);
    EXPECT_EQ(IsLeadByte(0xA1), 1);
    EXPECT_EQ(IsLeadByte(0xFF), 1);
}

TEST(JisMap, SignRowsShareOneKeyList) {
    const std::string unshifted = "-^\\@[;:],./";
    const std::string shifted = "!\"#$%&'()=~|`{+*}<>?";
    const uint8_t unshiftedKeys[] = {0xBD, 0xDE, 0xDC, 0xC0, 0xDB, 0xBB,
                                     0xBA, 0xDD, 0xBC, 0xBE, 0xBF};
    const uint8_t shiftedKeys[] = {0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0xBD,
                                   0xDE, 0xDC, 0xC0, 0xDB, 0xBB, 0xBA, 0xDD, 0xBC, 0xBE, 0xBF};
    for (size_t i = 0; i < unshifted.size(); ++i) {
        const auto key = LookUpJisKey(uint8_t(unshifted[i]));
        ASSERT_TRUE(key) << unshifted[i];
        EXPECT_EQ(key->virtualKey, unshiftedKeys[i]) << unshifted[i];
        EXPECT_FALSE(key->shift) << unshifted[i];
    }
    for (size_t i = 0; i < shifted.size(); ++i) {
        const auto key = LookUpJisKey(uint8_t(shifted[i]));
        ASSERT_TRUE(key) << shifted[i];
        EXPECT_EQ(key->virtualKey, shiftedKeys[i]) << shifted[i];
        EXPECT_TRUE(key->shift) << shifted[i];
    }
    EXPECT_FALSE(LookUpJisKey(' '));
    EXPECT_FALSE(LookUpJisKey('_'));
    EXPECT_FALSE(LookUpJisKey(0));
}

}  // namespace
}  // namespace tv
