/*
 * Checks the ASCII-only text helpers: case mapping of single chars and of strings, comparison and
 * prefix tests that ignore ASCII case, and hex digit values.
 */
#include "base/ascii_text.h"

#include <gtest/gtest.h>

namespace tv {
namespace {

// Only A-Z and a-z change case: the neighbours of the letter ranges ('@' '[' '`' '{') and
// Latin-1 letters stay as they are.
TEST(AsciiText, OnlyAsciiLettersChangeCase) {
    struct Case {
        char in;
        char lower;
        char upper;
    };
    // '@', '[', '`' and '{' sit just before or after A-Z and a-z, so a range check that is off by
    // one would change them.
    const Case cases[] = {
        {'A', 'a', 'A'}, {'Z', 'z', 'Z'}, {'a', 'a', 'A'},          {'z', 'z', 'Z'},
        {'@', '@', '@'}, {'[', '[', '['}, {'`', '`', '`'},          {'{', '{', '{'},
        {'0', '0', '0'}, {'#', '#', '#'}, {'\xC4', '\xC4', '\xC4'}, {'\xE4', '\xE4', '\xE4'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LowerAscii(c.in), c.lower) << int(uint8_t(c.in));
        EXPECT_EQ(UpperAscii(c.in), c.upper) << int(uint8_t(c.in));
    }
    // The string forms map each byte as the char forms do, leaving digits, punctuation and the
    // high bytes alone.
    EXPECT_EQ(LowerAscii("RDP-Tcp#0 \xC4Z"), "rdp-tcp#0 \xC4z");
    EXPECT_EQ(UpperAscii("Dialog ex_1 \xE4z"), "DIALOG EX_1 \xE4Z");
}

TEST(AsciiText, ComparesIgnoringCaseOfAsciiLettersOnly) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // '@' and '`' differ in the same bit as 'A' and 'a', so these rows show that only letters are
    // folded.
    const Case cases[] = {
        {"INSTALL", "install", true},
        {"LogOff", "lOGoFF", true},
        {"", "", true},
        {"abc", "abd", false},
        {"abc", "abcd", false},
        {"abcd", "abc", false},
        {"@", "`", false},
        {"[", "{", false},
        {"\xC4", "\xE4", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    }
}

TEST(AsciiText, PrefixIgnoringCase) {
    struct Case {
        const char* text;
        const char* prefix;
        bool starts;
    };
    // An empty prefix starts every text, the empty one too. A text shorter than the prefix never
    // starts with it.
    const Case cases[] = {
        {"RDP-Tcp#1", "rdp-tcp#", true},
        {"rdp-tcp#", "RDP-TCP#", true},
        {"rdp", "rdp-tcp#", false},
        {"console", "rdp-tcp#", false},
        {"x", "", true},
        {"", "", true},
        {"", "x", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartsWithIgnoringCase(c.text, c.prefix), c.starts)
            << c.text << " / " << c.prefix;
    }
}

TEST(AsciiText, HexDigitValues) {
    struct Case {
        char digit;
        int value;
    };
    // Both letter cases count. The characters beside the digit and letter ranges, letters past f,
    // NUL and a high byte all give -1.
    const Case cases[] = {
        {'0', 0},  {'9', 9},  {'a', 10}, {'f', 15},  {'A', 10},    {'F', 15},
        {'c', 12}, {'g', -1}, {'G', -1}, {'/', -1},  {':', -1},    {'@', -1},
        {'`', -1}, {' ', -1}, {'x', -1}, {'\0', -1}, {'\xB0', -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HexDigitValue(c.digit), c.value) << int(uint8_t(c.digit));
    }
}

}  // namespace
}  // namespace tv
