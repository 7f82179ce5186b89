/*
 * Picks pinrelay's string-table base. A known name in the INI file decides first; otherwise the
 * primary language of the user's UI language decides.
 */
#include "pinrelay/language.h"

#include <array>
#include <string>

#include "base/ascii_text.h"
#include "tv/platform/ini_file.h"
#include "tv/platform/paths.h"
#include "tv/platform/ui_language.h"

namespace tv::pinrelay {
namespace {

constexpr size_t kLangBufferChars = 5;
constexpr size_t kLangSignificantChars = 3;
constexpr uint16_t kPrimaryLanguageMask = 0x3FF;
constexpr uint16_t kPrimaryJapanese = 0x11;

}  // namespace

int LanguageBaseFor(std::string_view lang, uint16_t uiLanguage) {
    // Only the first three characters count, so "ENGLISH" matches "ENG". A shorter value, such as
    // "EN", matches nothing.
    const std::string_view name = lang.substr(0, kLangSignificantChars);
    if (EqualIgnoringCase(name, "JPN")) {
        return kJapaneseBase;
    }
    constexpr std::array<std::string_view, 3> kEnglishNames = {"GER", "ENG", "ROM"};
    for (std::string_view english : kEnglishNames) {
        if (EqualIgnoringCase(name, english)) {
            return kEnglishBase;
        }
    }
    // The primary language is the low 10 bits of the LANGID: 0x0411 & 0x3FF is 0x11, which gives
    // Japanese.
    return (uiLanguage & kPrimaryLanguageMask) == kPrimaryJapanese ? kJapaneseBase : kEnglishBase;
}

int SelectLanguage() {
    const std::string lang =
        platform::ReadIniString(platform::OwnIniPath(), "options", "lang", "???", kLangBufferChars);
    return LanguageBaseFor(lang, platform::UserDefaultUiLanguage());
}

}  // namespace tv::pinrelay
