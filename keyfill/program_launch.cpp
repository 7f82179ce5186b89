#include "keyfill/program_launch.h"

#include "tv/platform/code_page.h"
#include "tv/platform/processes.h"
#include "tv/platform/shell_open.h"

namespace tv {

// The macro's Shift-JIS text is converted here rather than handed to the shell's ANSI form,
// so it means the same on a system whose ANSI code page is not 932.
int RunProgram(std::string_view program, std::string_view parameters) {
    platform::OpenProgramThroughShell(platform::ShiftJisToUtf8(program),
                                      platform::ShiftJisToUtf8(parameters));
    return 1;
}

void KillProgram(std::string_view imageName) {
    platform::RunSystemTool("taskkill.exe",
                            {"/F", "/T", "/IM", platform::ShiftJisToUtf8(imageName)});
}

}  // namespace tv
