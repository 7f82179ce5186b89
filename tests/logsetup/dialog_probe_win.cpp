// Reads logsetup's dialog from outside, as a user sees it: waits for the window of class
// TOLVANE2LOGSETUP and prints its title and button text (UTF-8, tab-separated); "close" then
// sends it WM_CLOSE. Exit code 1 when no such window came within 20 s.

#include <windows.h>

#include <cstdio>
#include <string>

#include "wide_text_win.h"

namespace {

constexpr int kAttempts = 400;
constexpr DWORD kPauseMs = 50;

std::string TextOf(HWND window) {
    wchar_t text[256] = {};
    ::GetWindowTextW(window, text, 256);
    return tv::platform::win::Narrow(text);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    HWND dialog = nullptr;
    for (int i = 0; i < kAttempts && dialog == nullptr; ++i) {
        dialog = ::FindWindowW(L"TOLVANE2LOGSETUP", nullptr);
        if (dialog == nullptr || !::IsWindowVisible(dialog)) {
            dialog = nullptr;
            ::Sleep(kPauseMs);
        }
    }
    if (dialog == nullptr) {
        std::fprintf(stderr, "no logsetup dialog\n");
        return 1;
    }
    std::printf("%s\t%s\n", TextOf(dialog).c_str(), TextOf(::GetDlgItem(dialog, 1)).c_str());
    std::fflush(stdout);
    if (argc > 1 && std::wstring(argv[1]) == L"close") {
        ::SendMessageW(dialog, WM_CLOSE, 0, 0);
    }
    return 0;
}
