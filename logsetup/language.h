#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tv::logsetup {

// String ids of the tools are a language base plus an offset.
constexpr int kEnglishBase = 200;
constexpr int kJapaneseBase = 400;

// The base a `lang` value names ("GER" 100, "ENG" 200, "ROM" 300, "JPN" 400, the whole value,
// any letter case); nothing for any other value.
std::optional<int> LanguageBaseOf(std::string_view lang);

// The choice of the language base from the product INI file's `lang`, the own INI file's `lang`
// (nothing where the file does not exist) and the user's UI language id: the own file wins,
// "JPN" there at once; an unrecognised value falls back to the other file and then to the UI
// language (primary language Japanese: 400, else 200). Only 200 and 400 come out.
int ChooseLanguageBase(std::optional<std::string_view> productLang,
                       std::optional<std::string_view> ownLang, uint16_t uiLanguage);

// Reads both INI files (section "options", key `lang`) and the UI language and chooses.
int SelectLanguage();

}  // namespace tv::logsetup
