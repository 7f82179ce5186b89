#include "warden/disconnect_action.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "tv/platform/ini_file.h"
#include "tv/platform/paths.h"

namespace tv {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

DisconnectAction ParseDisconnectAction(std::string_view value) {
    constexpr std::array<std::string_view, 3> kLogOff = {"logout", "signout", "logoff"};
    for (auto word : kLogOff) {
        if (EqualsIgnoringCase(value, word)) {
            return DisconnectAction::LogOff;
        }
    }
    return EqualsIgnoringCase(value, "none") ? DisconnectAction::None : DisconnectAction::Lock;
}

DisconnectAction ReadDisconnectAction() {
    const auto ini = platform::ProductIniPath();
    if (!ini) {
        return DisconnectAction::Lock;
    }
    return ParseDisconnectAction(platform::ReadIniString(*ini, "options", "ActionOnTokenDisconnect",
                                                         "LOCK", kActionBufferChars));
}

}  // namespace tv
