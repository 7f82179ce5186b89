#include "tv/platform/command_line.h"

#include "wide_text_win.h"

namespace tv::platform {

std::string EntryCommandLine(const wchar_t* commandLine) {
    return win::Narrow(commandLine != nullptr ? commandLine : L"");
}

}  // namespace tv::platform
