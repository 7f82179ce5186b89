/*
 * Creates a new machine's folder tree and its first records. CreateVerb first reads option pairs
 * and refuses to run when machine/tool already exists. It then makes the folders, links the system
 * tool names to the running program, and writes the machine values, the default settings, the
 * Services session and, last, machine/tool. The `||` chain writes machine/tool only after every
 * earlier write succeeded. So a failed create leaves no marker and can be run again.
 */
#include <filesystem>

#include "machine/machine.h"
#include "machine/machine_sessions.h"
#include "tv/platform/paths.h"
#include "verbs.h"

namespace tv::tvmachine {
namespace {

namespace fs = std::filesystem;
using machine::MachinePath;
using machine::WriteMachineFile;

// Folders made under the machine path, nested ones together with their parents. A folder that
// already exists is not an error for create_directories.
constexpr const char* kFolders[] = {
    "machine",         "settings", "registry/HKLM", "users",    "sessions", "processes", "exits",
    "notices/service", "locks",    "mailslots",     "channels", "logs",     "temp"};

bool WriteDefaultSettings() {
    for (const DefaultSetting& setting : DefaultSettings()) {
        if (!WriteMachineFile(MachinePath("settings/" + std::string(setting.name)),
                              setting.value)) {
            return false;
        }
    }
    return true;
}

// Accepts digits and dots only, for example 10.0 or 6.1.
bool IsVersion(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789.") == std::string_view::npos;
}

// Accepts exactly four hex digits, for example 0409.
bool IsLanguageId(std::string_view text) {
    return text.size() == 4 &&
           text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

}  // namespace

int CreateVerb(const Args& args) {
    uint32_t loopback = 1;
    std::string version = "10.0";
    std::string domain = "TVMACHINE";
    std::string uiLanguage = "0409";
    // Options come in name-value pairs. An odd count, an unknown name or a rejected value prints
    // usage with exit code 2. Only a bad loopback number gets its own message.
    for (size_t i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) {
            PrintUsage(stderr);
            return 2;
        }
        if (args[i] == "--loopback") {
            auto number = ParseNumber(args[i + 1]);
            if (!number || *number < 1 || *number > 254) {
                return Fail("loopback X must be 1..254");
            }
            loopback = *number;
        } else if (args[i] == "--windows-version" && IsVersion(args[i + 1])) {
            version = args[i + 1];
        } else if (args[i] == "--domain" && !args[i + 1].empty()) {
            domain = args[i + 1];
        } else if (args[i] == "--ui-language" && IsLanguageId(args[i + 1])) {
            uiLanguage = args[i + 1];
        } else {
            PrintUsage(stderr);
            return 2;
        }
    }
    std::error_code ec;
    // machine/tool marks a finished machine, because it is written last.
    if (fs::exists(MachinePath("machine/tool"), ec)) {
        return Fail("a machine exists already in " + machine::MachineDir());
    }
    for (const char* folder : kFolders) {
        fs::create_directories(MachinePath(folder), ec);
        if (ec) {
            return Fail("cannot make " + MachinePath(folder) + ": " + ec.message());
        }
    }
    // The resolved path of the running program, taken from /proc. The tool links point to it, and
    // machine/tool records it.
    const fs::path tool = fs::canonical("/proc/self/exe", ec);
    if (ec) {
        return Fail("cannot find the tvmachine program: " + ec.message());
    }
    // The system tools are tvmachine itself, in the folder the programs start them from.
    const std::string systemFolder = platform::SystemFolder();
    // One error code carries through this step. Once the folder or any link fails, the later links
    // are skipped and the write check below reports the failure.
    fs::create_directories(systemFolder, ec);
    for (const char* systemTool : {"taskkill.exe", "icacls.exe", "wevtutil.exe"}) {
        if (!ec) {
            fs::create_symlink(tool, platform::JoinPath(systemFolder, systemTool), ec);
        }
    }
    // The Services station is written as session 0, in the disconnected state.
    machine::SessionRecord services;
    services.id = 0;
    services.winStation = "Services";
    services.state = machine::ConnectState::Disconnected;
    if (ec || !WriteMachineFile(MachinePath("machine/loopback"), std::to_string(loopback)) ||
        !WriteMachineFile(MachinePath("machine/windows_version"), version) ||
        !WriteMachineFile(MachinePath("machine/domain"), domain) ||
        !WriteMachineFile(MachinePath("machine/ui_language"), uiLanguage) ||
        !WriteDefaultSettings() || !machine::WriteSession(services) ||
        !WriteMachineFile(MachinePath("machine/tool"), tool.string())) {
        return Fail("cannot write the machine in " + machine::MachineDir());
    }
    return 0;
}

}  // namespace tv::tvmachine
