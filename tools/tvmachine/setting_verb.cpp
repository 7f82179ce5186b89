/*
 * Implements "setting get NAME" and "setting set NAME VALUE". get reads through
 * platform::ReadInstallationSetting, and set writes VALUE as the whole content of a file named
 * NAME in the machine's settings folder.
 */
#include <algorithm>

#include "machine/machine.h"
#include "tv/platform/installation_settings.h"
#include "verbs.h"

namespace tv::tvmachine {
namespace {

bool IsSettingName(std::string_view name) {
    // Names are limited to ASCII letters, digits and underscores and may not be empty, so they
    // hold no slash or dot and the file stays directly inside settings/.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

}  // namespace

int SettingVerb(const Args& args) {
    // An invalid name falls through to usage with exit 2 instead of a "no setting" failure.
    if (args.size() == 2 && args[0] == "get" && IsSettingName(args[1])) {
        auto value = platform::ReadInstallationSetting(args[1]);
        if (!value) {
            return Fail("no setting " + std::string(args[1]));
        }
        std::printf("%s\n", value->c_str());
        return 0;
    }
    if (args.size() == 3 && args[0] == "set" && IsSettingName(args[1])) {
        // The value is stored exactly as given, without the line feed that cleanboot appends.
        if (!machine::WriteMachineFile(machine::MachinePath("settings/" + std::string(args[1])),
                                       args[2])) {
            return Fail("cannot write setting " + std::string(args[1]));
        }
        return 0;
    }
    PrintUsage(stderr);
    return 2;
}

}  // namespace tv::tvmachine
