#include "tv/platform/installation_settings.h"

#include "machine_posix.h"

namespace tv::platform {

// One file per setting under $TV_MACHINE/settings/, written by `tvmachine setting set`.
std::optional<std::string> ReadInstallationSetting(std::string_view name) {
    if (name.empty() || name.find_first_of("/.") != std::string_view::npos) {
        return std::nullopt;
    }
    auto text = posix::ReadMachineFile(posix::MachinePath("settings/" + std::string(name)));
    if (text) {
        while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) {
            text->pop_back();
        }
    }
    return text;
}

}  // namespace tv::platform
