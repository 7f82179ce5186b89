/*
 * Starts a program through the shell's open verb, waits for the launch and for the process to
 * reach input idle, then closes the process handle.
 */
#include "tv/platform/shell_open.h"

#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include "scoped_handle_win.h"
#include "wide_text_win.h"

namespace tv::platform {

void OpenProgramThroughShell(const std::string& program, const std::string& parameters) {
    const std::wstring file = win::Wide(program);
    const std::wstring arguments = win::Wide(parameters);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_WAITFORINPUTIDLE;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpParameters = arguments.empty() ? nullptr : arguments.c_str();
    info.nShow = SW_SHOW;
    win::OwnedHandle process;
    if (::ShellExecuteExW(&info)) {
        // hProcess can be null when no new process was started; either way the handle is closed on
        // return.
        process.reset(info.hProcess);
    }
}

}  // namespace tv::platform
