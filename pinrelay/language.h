#pragma once

// pinrelay's language: the string-table base of its texts, chosen once at start from `lang` in
// section "options" of the program's own INI file, else from the user's user-interface language.

#include <cstdint>
#include <string_view>

namespace tv::pinrelay {

constexpr int kEnglishBase = 200;
constexpr int kJapaneseBase = 400;

// The rule alone: the value as read (default "???", buffer of 5 characters); only its first
// three characters count, ignoring case. "JPN" is Japanese; "GER", "ENG" and "ROM" are English,
// the only other language the program has; anything else falls to the UI language.
int LanguageBaseFor(std::string_view lang, uint16_t uiLanguage);

// The rule on the own INI file and the user's UI language.
int SelectLanguage();

}  // namespace tv::pinrelay
