// tolvane2_service on Windows. Until the service framework runs it, "-console" runs the intake
// and the binding jobs in the console until Ctrl+C or the console closes.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "service/intake_host.h"

namespace {

constexpr char kUsage[] =
    "usage: tolvane2_service -console [--passes N] [--pass-pause-ms MS] [--signal-pause-ms MS]\n";

tv::service::StopSignal g_stop;

BOOL WINAPI OnConsoleControl(DWORD) {
    g_stop.Set();
    return TRUE;
}

std::string Utf8(const wchar_t* text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    std::string out(size_t(size - 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(Utf8(argv[i]));
    }
    auto timings = tv::service::ParseConsoleCommandLine(args);
    if (!timings) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    return tv::service::RunIntake(*timings, g_stop);
}
