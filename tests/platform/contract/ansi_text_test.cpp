#include <gtest/gtest.h>

#include "test_host.h"
#include "tv/platform/ansi_text.h"

namespace tv::contract {
namespace {

using platform::AnsiToUtf8;

// Texts of the logon component's record are in the ANSI code page. ASCII stays; a byte above
// 0x7F is a character of that code page, never passed on as a byte that is no UTF-8.
TEST(AnsiTextTest, RecordTextsComeFromTheAnsiCodePage) {
    EXPECT_EQ(AnsiToUtf8(""), "");
    EXPECT_EQ(AnsiToUtf8("S-1-5-21-1004336348-1177238915-682003330-512"),
              "S-1-5-21-1004336348-1177238915-682003330-512");
    const std::string converted = AnsiToUtf8("VONEL\xE9");
    if (SimulatedMachine()) {
        EXPECT_EQ(converted, "VONEL\xE9") << "the simulated machine's code page is UTF-8";
    } else {
        EXPECT_NE(converted, "VONEL\xE9");
        EXPECT_EQ(converted.substr(0, 5), "VONEL");
        EXPECT_GT(converted.size(), 6u) << "one character of the code page, in UTF-8";
    }
}

}  // namespace
}  // namespace tv::contract
