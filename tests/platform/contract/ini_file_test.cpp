/*
 * Checks ReadIniString and ReadIniInt against tables of expected results over one fixed INI text.
 * Before each test the fixture writes that text again into the test folder under the product's INI
 * file name. Each case then reads the file back by section and key, with a default. One further
 * test writes its own UTF-8 file and runs only on the simulated machine, and another reads a file
 * that does not exist.
 */
#include "tv/platform/ini_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "test_host.h"
#include "tv/platform/paths.h"

namespace tv::platform {
namespace {

// Each case was checked against the system's own private-profile functions; the Windows build
// runs the same table against them.
const char* const kProductIni =
    "pre=outside any section\r\n"
    "[options]\r\n"
    "ActionOnTokenDisconnect=logoff\r\n"
    "  spaced  =  two words  \r\n"
    "double=\"quoted\"\r\n"
    "single='quoted'\r\n"
    "half=\"open\r\n"
    "kept=\"  blanks in quotes  \" \r\n"
    "inner=\"a\" b\"\r\n"
    "mixed='x\"\r\n"
    "lone=\"\r\n"
    "emptyquotes=\"\"\r\n"
    "empty=\r\n"
    "novalue\r\n"
    "equals=x=y\r\n"
    ";comment=not special\r\n"
    "dup=first\r\n"
    "dup=second\r\n"
    "tabs=\tt\t\r\n"
    "long=abcdefghij\r\n"
    "[ other ]\r\n"
    "x=other\r\n"
    "[Options]\r\n"
    "onlylater=second section\r\n"
    "[unclosed\r\n"
    "y=1\r\n"
    "[ints]\r\n"
    "plain=42\r\n"
    "negative=-5\r\n"
    "trailing= 12abc\r\n"
    "plus=+9\r\n"
    "text=abc\r\n"
    "blank=\r\n"
    "quoted=\"17\"\r\n"
    "hex=0x10\r\n"
    "upperhex=0X1f\r\n"
    "wraps=4294967296\r\n"
    "big=2147483648\r\n"
    "signspace=- 4\r\n";

class IniFileTest : public testing::Test {
  protected:
    void SetUp() override {
        path_ = JoinPath(contract::TestFolder(), "tolvane2.ini");
        // Binary mode writes the CRLF line ends to the file byte for byte.
        std::ofstream(path_, std::ios::binary) << kProductIni;
    }
    std::string path_;
};

TEST_F(IniFileTest, StringsFollowThePrivateProfileRules) {
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // In these cases names match regardless of case. Outer quotes are stripped only when a value
    // starts and ends with the same kind of quote. A line without '=', a line before any section
    // and an unclosed section header all give the default. A leading ';' stays part of the key,
    // and the first of two duplicate keys wins.
    const Case cases[] = {
        {"options", "ActionOnTokenDisconnect", "logoff"},
        {"OPTIONS", "actionontokendisconnect", "logoff"},
        {"options", "spaced", "two words"},
        {"options", "double", "quoted"},
        {"options", "single", "quoted"},
        {"options", "half", "\"open"},
        {"options", "kept", "  blanks in quotes  "},
        {"options", "inner", "a\" b"},
        {"options", "mixed", "'x\""},
        {"options", "lone", "\""},
        {"options", "emptyquotes", ""},
        {"options", "empty", ""},
        {"options", "novalue", "DEF"},
        {"options", "equals", "x=y"},
        {"options", ";comment", "not special"},
        {"options", "comment", "DEF"},
        {"options", "dup", "first"},
        {"options", "tabs", "t"},
        {"options", "onlylater", "DEF"},  // only the first section of a name counts
        {"options", "pre", "DEF"},
        {"other", "x", "other"},
        {"unclosed", "y", "DEF"},
        {"options", "", "DEF"},
        {"", "x", "DEF"},
        {"missing", "x", "DEF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // A buffer of 64 characters holds every value in the table, so no case here is cut.
        EXPECT_EQ(ReadIniString(path_, c.section, c.key, "DEF", 64), c.expected);
    }
}

TEST_F(IniFileTest, BufferSizeCutsValueAndDefault) {
    // A buffer of n characters keeps n - 1 of them for the terminator: 5 gives "abcd", 11 gives
    // all ten letters, and 1 or 0 gives nothing.
    EXPECT_EQ(ReadIniString(path_, "options", "long", "", 5), "abcd");
    EXPECT_EQ(ReadIniString(path_, "options", "long", "", 11), "abcdefghij");
    EXPECT_EQ(ReadIniString(path_, "options", "long", "", 1), "");
    EXPECT_EQ(ReadIniString(path_, "options", "long", "", 0), "");
    // The default is cut in the same way: a buffer of 4 keeps "def".
    EXPECT_EQ(ReadIniString(path_, "options", "missing", "defaultlong", 4), "def");
    // The 16-character buffer of the disconnect setting holds 15 characters.
    EXPECT_EQ(ReadIniString(path_, "options", "missing", "0123456789abcdefXYZ", 16),
              "0123456789abcde");
}

// Windows reads an INI file without a byte-order mark in the ANSI code page; the simulated
// machine reads UTF-8 and measures the buffer in UTF-16 units all the same.
TEST(SimulatedIniFileTest, TextIsUtf8) {
    if (!contract::SimulatedMachine()) {
        GTEST_SKIP() << "INI text of the simulated machine";
    }
    const std::string path = JoinPath(contract::TestFolder(), "jp.ini");
    std::ofstream(path, std::ios::binary)
        << "\xEF\xBB\xBF[options]\njp=\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\nface="
           "\xF0\x9F\x98\x80x\n";
    EXPECT_EQ(ReadIniString(path, "options", "jp", "", 16), "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
    EXPECT_EQ(ReadIniString(path, "options", "jp", "", 3), "\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(ReadIniString(path, "options", "face", "", 4), "\xF0\x9F\x98\x80x");
    EXPECT_EQ(ReadIniString(path, "options", "face", "", 2), "");  // a pair is never split
}

TEST_F(IniFileTest, DefaultLosesTrailingBlanksOnly) {
    // Only trailing blanks are dropped from the default; leading ones stay.
    EXPECT_EQ(ReadIniString(path_, "options", "missing", "LOCK  ", 16), "LOCK");
    EXPECT_EQ(ReadIniString(path_, "options", "missing", "  LOCK", 16), "  LOCK");
    EXPECT_EQ(ReadIniString(path_, "options", "missing", "", 16), "");
}

TEST_F(IniFileTest, MissingFileGivesTheDefault) {
    const std::string missing = JoinPath(contract::TestFolder(), "absent.ini");
    EXPECT_EQ(ReadIniString(missing, "options", "lang", "???", 16), "???");
    EXPECT_EQ(ReadIniInt(missing, "options", "lang", 7), 7);
}

TEST_F(IniFileTest, IntegersFollowThePrivateProfileRules) {
    struct Case {
        const char* key;
        int expected;
    };
    // A value is expected to be read as a decimal number up to its first non-digit, after leading
    // blanks: " 12abc" gives 12, while "abc" and "- 4" give 0 and an empty value gives the default
    // 77. Quotes are stripped first, and only a lower-case "0x" is read as hex, so "0X1f" gives 0.
    // The number wraps in 32 bits: 4294967296 gives 0 and 2147483648 gives INT32_MIN.
    const Case cases[] = {
        {"plain", 42},      {"negative", -5}, {"trailing", 12}, {"plus", 9},     {"text", 0},
        {"blank", 77},      {"quoted", 17},   {"hex", 16},      {"upperhex", 0}, {"wraps", 0},
        {"big", INT32_MIN}, {"signspace", 0}, {"missing", 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // "INTS" finds the "[ints]" section because section names ignore case.
        EXPECT_EQ(ReadIniInt(path_, "INTS", c.key, 77), c.expected);
    }
}

}  // namespace
}  // namespace tv::platform
