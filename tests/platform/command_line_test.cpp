/*
 * Checks how QuoteArgument and BuildCommandLine form a Windows command line that
 * CommandLineToArgvW splits back into the same arguments.
 */
#include "tv/platform/command_line.h"

#include <gtest/gtest.h>

namespace tv::platform {
namespace {

struct QuoteCase {
    const char* argument;
    const char* quoted;
};

// What CommandLineToArgvW reads back as the argument itself.
constexpr QuoteCase kQuoteCases[] = {
    {"/F", "/F"},
    {"", "\"\""},
    {"exit 3", "\"exit 3\""},
    {"C:\\Program Files\\Vonel\\", "\"C:\\Program Files\\Vonel\\\\\""},
    {"NT AUTHORITY\\Local Service:RX", "\"NT AUTHORITY\\Local Service:RX\""},
    {"say \"hi\"", "\"say \\\"hi\\\"\""},
    {"a\\\"b", "\"a\\\\\\\"b\""},
    {"tab\there", "\"tab\there\""},
    {"C:\\plain\\path", "C:\\plain\\path"},
};

// Quotes are added for an empty argument or one holding a blank, tab or quote. Inside quotes a
// quote becomes \", and backslashes before a quote or before the closing quote are doubled, as
// with a folder path's trailing backslash.
TEST(QuoteArgument, QuotesOnlyWhereTheParserNeedsIt) {
    for (const auto& c : kQuoteCases) {
        EXPECT_EQ(QuoteArgument(c.argument), c.quoted) << c.argument;
    }
}

// The program path is quoted even without a blank, unlike its arguments.
TEST(BuildCommandLine, QuotesTheProgramAlwaysAndArgumentsWhereNeeded) {
    EXPECT_EQ(BuildCommandLine("C:\\Windows\\system32\\taskkill.exe", {"/F", "/IM:tvwarden2.exe"}),
              "\"C:\\Windows\\system32\\taskkill.exe\" /F /IM:tvwarden2.exe");
    EXPECT_EQ(BuildCommandLine("C:\\Program Files\\Vonel\\TvSignal2.exe", {}),
              "\"C:\\Program Files\\Vonel\\TvSignal2.exe\"");
    EXPECT_EQ(BuildCommandLine("C:\\W\\icacls.exe", {"C:\\Program Files\\Logprov.dll", "/Q"}),
              "\"C:\\W\\icacls.exe\" \"C:\\Program Files\\Logprov.dll\" /Q");
}

}  // namespace
}  // namespace tv::platform
