#pragma once

#include <cstdint>

namespace tv::platform {

// The user's default user-interface language (GetUserDefaultUILanguage), a LANGID: the primary
// language in the low 10 bits (0x11 Japanese, 0x07 German, 0x09 English).
// Simulated machine: the language of the user logged on to the caller's session (`tvmachine
// user add --ui-language`); English (0x0409) without a user.
uint16_t UserDefaultUiLanguage();

}  // namespace tv::platform
