// tvwindriver: drives the dialogs of a Windows build from outside, as a user would, for the
// GUI tests under wine64 and Xvfb. One verb per run; output is one record per line, fields
// separated by tabs, texts in UTF-8.
//   wait-window CLASS|* [TITLE] [--timeout MS]   the top-level window's handle (hexadecimal)
//   controls HWND             id, class, enabled|disabled, visible|hidden, text of each child
//   title HWND                the window's title
//   set-text HWND ID TEXT     WM_SETTEXT to the control
//   click HWND ID             BM_CLICK on the button (posted)
//   command HWND ID           WM_COMMAND with the id (Enter, Esc, menu commands)
//   close HWND                WM_CLOSE
//   gone HWND [--timeout MS]  waits until the window no longer exists
// Exit code 0, 1 on failure, 2 on a usage error.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A window's UTF-16 text as UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string Narrow(std::wstring_view wide) {
    const int length = int(wide.size());
    std::string text(size_t(::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0,
                                                  nullptr, nullptr)),
                     '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, text.data(), int(text.size()), nullptr,
                          nullptr);
    return text;
}

constexpr DWORD kDefaultTimeoutMs = 20000;
constexpr DWORD kPollMs = 50;

int Usage() {
    std::fputs(
        "usage: tvwindriver wait-window|controls|title|set-text|click|command|close|gone "
        "...\n",
        stderr);
    return 2;
}

std::string WindowText(HWND window) {
    wchar_t text[1024] = {};
    // WM_GETTEXT reaches controls of another process, GetWindowTextW does not.
    ::SendMessageW(window, WM_GETTEXT, sizeof(text) / sizeof(text[0]), LPARAM(text));
    return Narrow(text);
}

HWND ParseWindow(const std::wstring& text) {
    return reinterpret_cast<HWND>(std::wcstoull(text.c_str(), nullptr, 16));
}

DWORD TimeoutOf(const std::vector<std::wstring>& args) {
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == L"--timeout") {
            return DWORD(std::wcstoul(args[i + 1].c_str(), nullptr, 10));
        }
    }
    return kDefaultTimeoutMs;
}

int WaitWindow(const std::vector<std::wstring>& args) {
    if (args.size() < 2) {
        return Usage();
    }
    const wchar_t* className = args[1] == L"*" ? nullptr : args[1].c_str();
    const wchar_t* title = args.size() > 2 && args[2] != L"--timeout" ? args[2].c_str() : nullptr;
    const DWORD timeout = TimeoutOf(args);
    for (DWORD waited = 0; waited <= timeout; waited += kPollMs) {
        if (HWND window = ::FindWindowW(className, title); window && ::IsWindowVisible(window)) {
            std::printf("%llx\n",
                        static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
            return 0;
        }
        ::Sleep(kPollMs);
    }
    std::fputs("tvwindriver: no such window\n", stderr);
    return 1;
}

BOOL CALLBACK PrintControl(HWND control, LPARAM) {
    wchar_t className[128] = {};
    ::GetClassNameW(control, className, 128);
    std::string text = WindowText(control);
    for (char& c : text) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    std::printf("%d\t%s\t%s\t%s\t%s\n", ::GetDlgCtrlID(control), Narrow(className).c_str(),
                ::IsWindowEnabled(control) ? "enabled" : "disabled",
                ::IsWindowVisible(control) ? "visible" : "hidden", text.c_str());
    return TRUE;
}

HWND Control(HWND window, const std::wstring& id) {
    HWND control = ::GetDlgItem(window, int(std::wcstol(id.c_str(), nullptr, 10)));
    if (control == nullptr) {
        std::fputs("tvwindriver: no such control\n", stderr);
    }
    return control;
}

int Run(const std::vector<std::wstring>& args) {
    if (args.empty()) {
        return Usage();
    }
    const std::wstring& verb = args[0];
    if (verb == L"wait-window") {
        return WaitWindow(args);
    }
    if (args.size() < 2) {
        return Usage();
    }
    HWND window = ParseWindow(args[1]);
    if (verb == L"gone") {
        const DWORD timeout = TimeoutOf(args);
        for (DWORD waited = 0; waited <= timeout; waited += kPollMs) {
            if (!::IsWindow(window)) {
                return 0;
            }
            ::Sleep(kPollMs);
        }
        std::fputs("tvwindriver: the window is still there\n", stderr);
        return 1;
    }
    if (!::IsWindow(window)) {
        std::fputs("tvwindriver: no such window\n", stderr);
        return 1;
    }
    if (verb == L"controls" && args.size() == 2) {
        ::EnumChildWindows(window, PrintControl, 0);
        return 0;
    }
    if (verb == L"title" && args.size() == 2) {
        std::printf("%s\n", WindowText(window).c_str());
        return 0;
    }
    if (verb == L"close" && args.size() == 2) {
        return ::PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    if (args.size() < 3) {
        return Usage();
    }
    if (verb == L"command" && args.size() == 3) {
        const WPARAM id = WPARAM(std::wcstoul(args[2].c_str(), nullptr, 10));
        return ::PostMessageW(window, WM_COMMAND, id, 0) ? 0 : 1;
    }
    HWND control = Control(window, args[2]);
    if (control == nullptr) {
        return 1;
    }
    if (verb == L"click" && args.size() == 3) {
        // Posted: the click may open a modal box, which a sent message would wait for.
        return ::PostMessageW(control, BM_CLICK, 0, 0) ? 0 : 1;
    }
    if (verb == L"set-text" && args.size() == 4) {
        return ::SendMessageW(control, WM_SETTEXT, 0, LPARAM(args[3].c_str())) ? 0 : 1;
    }
    return Usage();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    return Run(std::vector<std::wstring>(argv + 1, argv + argc));
}
