// Reads every NAME=VALUE line of a settings file back through the suite's own settings reader
// and prints one line per setting that it does not find with that value, then "DONE" when all
// were found. Exit code 0 when all held, 1 otherwise, 2 on a usage error.
// usage: settings_readback SETTINGS_FILE

#include <cstdio>
#include <fstream>
#include <string>

#include "tv/platform/installation_settings.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::puts("usage: settings_readback SETTINGS_FILE");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::printf("FAIL: cannot open %s\n", argv[1]);
        return 1;
    }
    int settings = 0;
    int failures = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') {
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            std::printf("FAIL: not a setting: %s\n", line.c_str());
            ++failures;
            continue;
        }
        ++settings;
        const std::string name = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        const auto read = tv::platform::ReadInstallationSetting(name);
        if (!read) {
            std::printf("FAIL: %s is not set\n", name.c_str());
            ++failures;
        } else if (*read != value) {
            std::printf("FAIL: %s reads back other than it stands in the file\n", name.c_str());
            ++failures;
        }
    }
    if (settings == 0) {
        std::puts("FAIL: the file holds no setting");
        return 1;
    }
    if (failures != 0) {
        return 1;
    }
    std::printf("DONE: %d settings\n", settings);
    return 0;
}
