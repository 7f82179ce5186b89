/*
 * Returns the user's default UI language identifier from the system.
 */
#include "tv/platform/ui_language.h"

#include <windows.h>

namespace tv::platform {

uint16_t UserDefaultUiLanguage() {
    return ::GetUserDefaultUILanguage();
}

}  // namespace tv::platform
