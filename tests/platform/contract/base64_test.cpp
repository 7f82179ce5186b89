/*
 * Checks DecodeBase64 on the standard alphabet, padding and line breaks, and that it refuses empty
 * text and foreign characters.
 */
#include "tv/platform/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace tv::platform {
namespace {

std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// One or two = of padding turn eight characters into five or four bytes; LF and CRLF between
// groups are skipped.
TEST(Base64Test, DecodesWholeGroupsAcrossLineBreaks) {
    const struct {
        const char* text;
        const char* decoded;
    } cases[] = {
        {"YWJj", "abc"},
        {"YWJjZA==", "abcd"},
        {"YWJjZGU=", "abcde"},
        {"YWJj\nZGVm\n", "abcdef"},
        {"YWJj\r\nZGVm\r\n", "abcdef"},
        {"+/+/", "\xfb\xff\xbf"},
    };
    for (const auto& c : cases) {
        auto bytes = DecodeBase64(c.text);
        ASSERT_TRUE(bytes) << c.text;
        EXPECT_EQ(AsText(*bytes), c.decoded) << c.text;
    }
}

// '-' belongs only to the URL-safe alphabet, so it is refused like '*' and '!'.
TEST(Base64Test, RefusesCharactersOutsideTheAlphabetAndEmptyText) {
    for (const char* text : {"", "YW*j", "YWJj!", "YW-j"}) {
        EXPECT_FALSE(DecodeBase64(text)) << text;
    }
}

// 48 bytes fill exactly 64 characters, so there is no padding; the trailing newline is skipped.
TEST(Base64Test, DecodesTheBytesThatOpensslEncodes) {
    // 48 bytes 0..47 encoded in one 64-character line, as the build's template step writes it.
    const char* text = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4v\n";
    auto bytes = DecodeBase64(text);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 48u);
    for (size_t i = 0; i < bytes->size(); ++i) {
        EXPECT_EQ((*bytes)[i], i);
    }
}

}  // namespace
}  // namespace tv::platform
