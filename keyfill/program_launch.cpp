#include "keyfill/program_launch.h"

#include "tv/platform/code_page.h"
#include "tv/platform/processes.h"
#include "tv/platform/shell_open.h"

namespace tv {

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
