/*
 * Dispatches the tvmachine command line in one of two ways. When the program's own file name is
 * one of the machine's system tools (taskkill.exe, icacls.exe, wevtutil.exe), that tool gets every
 * argument. Otherwise the first argument picks a verb from a table, and the verb gets the rest.
 * Apart from help and create, every path first checks that the machine folder holds a created
 * machine. Usage errors end with exit code 2 and Fail ends with 1.
 */
#include <cstring>
#include <filesystem>
#include <map>

#include "base/ascii_text.h"
#include "desktop_verbs.h"
#include "key_verbs.h"
#include "machine/machine.h"
#include "machine/machine_sessions.h"
#include "system_tools.h"
#include "verbs.h"

namespace tv::tvmachine {
namespace {

// Every machine has its loopback address; a folder without one is no machine, and answering
// as if it were an empty one would write half a machine into it.
bool MachineWasCreated() {
    // The error_code overload keeps a missing or unreadable folder from throwing, and any such
    // error counts as no machine.
    std::error_code ec;
    return std::filesystem::is_regular_file(machine::MachinePath("machine/loopback"), ec);
}

int FailNoMachine() {
    return Fail(machine::MachineDir() +
                " holds no machine: make one there with `tvmachine create` first");
}

}  // namespace

int Fail(const std::string& message) {
    std::fprintf(stderr, "tvmachine: %s\n", message.c_str());
    return 1;
}

}  // namespace tv::tvmachine

int main(int argc, char** argv) {
    using namespace tv::tvmachine;
    // Only the file name part of argv[0] is compared, so the folder the program was started from
    // does not matter.
    const std::string self = std::filesystem::path(argv[0]).filename().string();
    // The machine's system tools are this program under their names.
    static const std::map<std::string_view, int (*)(const Args&)> tools = {
        {"taskkill.exe", Taskkill}, {"icacls.exe", Icacls}, {"wevtutil.exe", Wevtutil}};
    // The name is lower-cased first, so "TaskKill.EXE" finds the taskkill.exe entry. Tool mode
    // passes everything after argv[0], whereas verbs skip the verb word too.
    if (auto tool = tools.find(tv::LowerAscii(self)); tool != tools.end()) {
        return MachineWasCreated() ? tool->second(Args(argv + 1, argv + argc)) : FailNoMachine();
    }
    // With no argument at all, usage goes to stderr with exit 2. An explicit help request prints
    // to stdout and succeeds.
    if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0 ||
        std::strcmp(argv[1], "-h") == 0) {
        PrintUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    static const std::map<std::string_view, int (*)(const Args&)> verbs = {
        {"create", CreateVerb},   {"user", UserVerb},
        {"session", SessionVerb}, {"reg", RegVerb},
        {"setting", SettingVerb}, {"run", RunVerb},
        {"ps", PsVerb},           {"kill", KillVerb},
        {"wait", WaitVerb},       {"eventlog", EventlogVerb},
        {"taskkill", Taskkill},   {"key", KeyVerb},
        {"client", ClientVerb},   {"actions", ActionsVerb},
        {"service", ServiceVerb}, {"cleanboot", CleanBootVerb},
        {"clock", ClockVerb},     {"toolruns", ToolrunsVerb},
        {"icacls", Icacls},       {"wevtutil", Wevtutil},
        {"desktop", DesktopVerb}, {"shellruns", ShellRunsVerb}};
    auto verb = verbs.find(argv[1]);
    if (verb == verbs.end()) {
        PrintUsage(stderr);
        return 2;
    }
    // create is the only verb that runs on a folder without a machine, since it is the one that
    // makes the machine.
    if (verb->first != "create" && !MachineWasCreated()) {
        return FailNoMachine();
    }
    return verb->second(Args(argv + 2, argv + argc));
}
