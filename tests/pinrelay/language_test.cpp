/*
 * Checks how LanguageBaseFor picks the Japanese or English text base. The INI language value
 * decides first, compared without case on its first three characters; otherwise the primary
 * language of the UI language ID decides.
 */
#include "pinrelay/language.h"

#include <gtest/gtest.h>

namespace tv::pinrelay {
namespace {

constexpr uint16_t kJapaneseUi = 0x0411;
constexpr uint16_t kGermanUi = 0x0407;

TEST(Language, OwnIniValueThenUiLanguage) {
    struct Case {
        const char* lang;  // as read: default "???", at most 4 characters
        int withJapaneseUi;
        int withGermanUi;
    };
    // JPN picks Japanese and ENG, GER or ROM pick English whatever the UI; any other value,
    // including one with a leading blank or fewer than three characters, falls back to the UI
    // language.
    const Case cases[] = {
        {"JPN", kJapaneseBase, kJapaneseBase},
        {"jpn", kJapaneseBase, kJapaneseBase},
        {"JpN", kJapaneseBase, kJapaneseBase},
        {"JPNx", kJapaneseBase, kJapaneseBase},  // only the first three count
        {"ENG", kEnglishBase, kEnglishBase},
        {"eng", kEnglishBase, kEnglishBase},
        {"GER", kEnglishBase, kEnglishBase},  // no German texts: English
        {"ROM", kEnglishBase, kEnglishBase},
        {"ENGL", kEnglishBase, kEnglishBase},
        {"xyz", kJapaneseBase, kEnglishBase},
        {"JP", kJapaneseBase, kEnglishBase},
        {"", kJapaneseBase, kEnglishBase},
        {"???", kJapaneseBase, kEnglishBase},  // no INI file or no key
        {" JPN", kJapaneseBase, kEnglishBase},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        EXPECT_EQ(LanguageBaseFor(c.lang, kJapaneseUi), c.withJapaneseUi);
        EXPECT_EQ(LanguageBaseFor(c.lang, kGermanUi), c.withGermanUi);
    }
}

// Only the low 10 bits, the primary language, decide: 0x0811 & 0x3FF is 0x011, Japanese, while
// 0x0412 gives 0x012 and so English.
TEST(Language, OnlyThePrimaryLanguageOfTheUiCounts) {
    EXPECT_EQ(LanguageBaseFor("???", 0x0011), kJapaneseBase);
    EXPECT_EQ(LanguageBaseFor("???", 0x0C11), kJapaneseBase);
    EXPECT_EQ(LanguageBaseFor("???", 0x0409), kEnglishBase);
    EXPECT_EQ(LanguageBaseFor("???", 0x0412), kEnglishBase);  // Korean
    EXPECT_EQ(LanguageBaseFor("???", 0x0811), kJapaneseBase);
}

}  // namespace
}  // namespace tv::pinrelay
