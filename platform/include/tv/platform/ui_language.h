#pragma once

#include <cstdint>

namespace tv::platform {

// The user's default UI language as a language id (GetUserDefaultUILanguage): primary
// language in the low 10 bits, e.g. 0x0411 Japanese, 0x0409 English (United States).
// Simulated machine: the property `ui_language` (four hexadecimal digits); missing or
// malformed = 0x0409.
uint16_t UserDefaultUiLanguage();

}  // namespace tv::platform
