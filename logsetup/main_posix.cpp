// logsetup on the simulated machine: the switches "-i" and "-r" (the arguments joined by
// blanks form the command line), and the dialog mode's single instance.

#include <cstdio>
#include <string>

#include "logsetup/language.h"
#include "logsetup/setup_modes.h"
#include "tv/platform/message_box.h"
#include "tv/platform/named_mutex.h"

namespace {

constexpr char kInstanceMutex[] = "vonel.tolvane2EvtProv";

std::string CommandLineOf(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        line += i > 1 ? " " : "";
        line += argv[i];
    }
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    tv::logsetup::SelectLanguage();
    const auto mode = tv::logsetup::ModeOfCommandLine(CommandLineOf(argc, argv));
    if (mode != tv::logsetup::SetupMode::Dialog) {
        // Without an owner only "write error" can come.
        if (auto shown = tv::logsetup::RunSwitch(mode); shown && shown->textOffset == 0) {
            tv::platform::ShowMessageBox(nullptr, tv::logsetup::kWriteErrorText, "", shown->type);
        }
        return tv::logsetup::kSwitchExitCode;
    }
    auto mutex = tv::platform::NamedMutex::Create(kInstanceMutex);
    if (!mutex || mutex->AlreadyExisted()) {
        return 0;
    }
    std::fprintf(stderr, "logsetup: the dialog needs the machine's desktop\n");
    return 0;
}
