/*
 * Maps the ActionOnTokenDisconnect text of the product INI file to a DisconnectAction. If the INI
 * file cannot be located, or the value is anything unknown, the result is Lock.
 */
#include "warden/disconnect_action.h"

#include <array>
#include <string>

#include "base/ascii_text.h"
#include "tv/platform/ini_file.h"
#include "tv/platform/paths.h"

namespace tv {

DisconnectAction ParseDisconnectAction(std::string_view value) {
    constexpr std::array<std::string_view, 3> kLogOff = {"logout", "signout", "logoff"};
    for (auto word : kLogOff) {
        if (EqualIgnoringCase(value, word)) {
            return DisconnectAction::LogOff;
        }
    }
    // An unknown or empty value, such as "" or "reboot", gives Lock. Only "none" in any case gives
    // None.
    return EqualIgnoringCase(value, "none") ? DisconnectAction::None : DisconnectAction::Lock;
}

DisconnectAction ReadDisconnectAction() {
    const auto ini = platform::ProductIniPath();
    if (!ini) {
        return DisconnectAction::Lock;
    }
    // A value longer than the buffer comes back cut short, so it no longer matches any of the
    // words and falls back to Lock.
    return ParseDisconnectAction(platform::ReadIniString(*ini, "options", "ActionOnTokenDisconnect",
                                                         "LOCK", kActionBufferChars));
}

}  // namespace tv
