/*
 * Chooses the language base of the string ids from the lang values of two INI files and the user's
 * UI language. SelectLanguage reads both files and the UI language, ChooseLanguageBase decides,
 * and LanguageBaseOf maps a single value.
 */
#include "logsetup/language.h"

#include <string>

#include "base/ascii_text.h"
#include "tv/platform/ini_file.h"
#include "tv/platform/paths.h"
#include "tv/platform/ui_language.h"

namespace tv::logsetup {
namespace {

// The low ten bits of a language id are its primary language.
constexpr uint16_t kPrimaryLanguageMask = 0x3FF;
constexpr uint16_t kPrimaryJapanese = 0x11;
// The value is read with this default into a buffer of 16 characters.
constexpr char kUnsetLang[] = "???";
constexpr size_t kLangBufferChars = 16;

struct LangName {
    const char* name;
    int base;
};
constexpr LangName kLangNames[] = {{"GER", 100}, {"ENG", 200}, {"ROM", 300}, {"JPN", 400}};

std::optional<std::string> ReadLang(const std::optional<std::string>& iniPath) {
    // A missing path or file gives nothing, so that file takes no part in the choice.
    if (!iniPath || !platform::FileExists(*iniPath)) {
        return std::nullopt;
    }
    return platform::ReadIniString(*iniPath, "options", "lang", kUnsetLang, kLangBufferChars);
}

}  // namespace

std::optional<int> LanguageBaseOf(std::string_view lang) {
    for (const auto& entry : kLangNames) {
        if (EqualIgnoringCase(lang, entry.name)) {
            return entry.base;
        }
    }
    return std::nullopt;
}

int ChooseLanguageBase(std::optional<std::string_view> productLang,
                       std::optional<std::string_view> ownLang, uint16_t uiLanguage) {
    int base = 0;
    if (productLang) {
        base = LanguageBaseOf(*productLang).value_or(0);
    }
    if (ownLang) {
        // Product "ENG" with own "xyz" keeps 200; own "GER" gives 100, which skips the UI fallback
        // below and then comes out as 200.
        base = LanguageBaseOf(*ownLang).value_or(base);
    }
    if (base == 0) {
        // Reached only when neither file names a language: a UI language 0x0411 masks to 0x11 and
        // gives 400.
        base =
            (uiLanguage & kPrimaryLanguageMask) == kPrimaryJapanese ? kJapaneseBase : kEnglishBase;
    }
    // Any base other than 400, such as 100 or 300, comes out as 200.
    return base == kJapaneseBase ? kJapaneseBase : kEnglishBase;
}

int SelectLanguage() {
    const auto productLang = ReadLang(platform::ProductIniPath());
    const auto ownLang = ReadLang(platform::OwnIniPath());
    return ChooseLanguageBase(productLang, ownLang, platform::UserDefaultUiLanguage());
}

}  // namespace tv::logsetup
