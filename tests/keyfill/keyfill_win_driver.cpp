// Drives the Windows build of keyfill under Wine: the panel from the outside (as a second
// program would, by window class and control ids), and the typing engine's keyboard into EDIT
// controls of its own. Prints one line per failed check and "DONE" at the end; exit code 0 when
// all held.
// usage: keyfill_win_driver panel KEYFILL_EXE SHOT_BMP | keyfill_win_driver type

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "keyfill/typing_engine.h"
#include "keyfill/typing_ports.h"
#include "keyfillhook.h"

namespace {

int g_failures = 0;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::printf("FAIL: %s\n", what);
        ++g_failures;
    }
}

// Waits up to 30 s for a condition that the other program brings about.
template <typename Condition>
bool Eventually(Condition condition) {
    for (int i = 0; i < 300; ++i) {
        if (condition()) {
            return true;
        }
        ::Sleep(100);
    }
    return false;
}

std::wstring DialogItemText(HWND dialog, int id) {
    wchar_t text[128] = {};
    ::GetDlgItemTextW(dialog, id, text, 128);
    return text;
}

// The whole screen as a 32-bit bottom-up BMP file.
bool SaveScreen(const char* path) {
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    std::vector<char> pixels(size_t(width) * height * 4);
    const int rows = ::GetDIBits(memory, bitmap, 0, height, pixels.data(),
                                 reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    if (rows != height) {
        return false;
    }
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = DWORD(file.bfOffBits + pixels.size());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof(file));
    out.write(reinterpret_cast<const char*>(&info), sizeof(info));
    out.write(pixels.data(), std::streamsize(pixels.size()));
    return bool(out);
}

int Panel(const wchar_t* exe, const char* shot) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + std::wstring(exe) + L"\"";
    if (!::CreateProcessW(exe, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        std::printf("FAIL: keyfill does not start\n");
        return 1;
    }
    HWND dialog = nullptr;
    Check(Eventually([&] { return (dialog = ::FindWindowW(L"TvKeyfill", nullptr)) != nullptr; }),
          "the panel of class TvKeyfill comes up");
    if (dialog == nullptr) {
        ::TerminateProcess(process.hProcess, 1);
        return 1;
    }
    // The window exists before its WM_INITDIALOG has set the texts and filled the list.
    const HWND list = ::GetDlgItem(dialog, 1004);
    Check(Eventually([&] { return ::SendMessageW(list, LB_GETCOUNT, 0, 0) == 8; }),
          "eight Data entries");
    Check(!::IsWindowVisible(dialog), "the panel starts hidden");
    wchar_t caption[64] = {};
    ::GetWindowTextW(dialog, caption, 64);
    Check(std::wstring(caption) == L"Keyfill Panel", "caption Keyfill Panel");
    const std::wstring button = DialogItemText(dialog, IDOK);
    Check(button == L"(&O)出力", "button text (&O)出力");

    Check((::GetWindowLongW(::GetDlgItem(dialog, 1003), GWL_STYLE) & ES_PASSWORD) != 0,
          "the PIN field hides its text");
    Check(::SendMessageW(list, LB_GETCURSEL, 0, 0) == 0, "Data1 selected");
    for (int i = 0; i < 8; ++i) {
        wchar_t item[16] = {};
        ::SendMessageW(list, LB_GETTEXT, i, LPARAM(item));
        Check(std::wstring(item) == L"Data" + std::to_wstring(i + 1), "entries Data1..Data8");
    }

    ::PostMessageW(dialog, WM_COMMAND, 160, 0);
    Check(Eventually([&] { return ::IsWindowVisible(dialog) != FALSE; }),
          "the tray command 出力 shows the panel");
    // The desktop's taskbar may still be settling the work area: ask again once it has.
    ::Sleep(1000);
    ::SendMessageW(dialog, WM_COMMAND, 160, 0);
    RECT work{};
    RECT window{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    ::GetWindowRect(dialog, &window);
    // Wine's taskbar may or may not have taken its share of the screen yet, so the bottom edge
    // may be the screen's.
    Check(window.right == work.right &&
              (window.bottom == work.bottom || window.bottom == ::GetSystemMetrics(SM_CYSCREEN)),
          "the panel sits in the work area's bottom-right corner");
    ::Sleep(500);
    Check(SaveScreen(shot), "screenshot saved");

    ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    Check(Eventually([&] { return !::IsWindowVisible(dialog); }), "Esc hides the panel");
    ::PostMessageW(dialog, WM_COMMAND, 160, 0);
    Eventually([&] { return ::IsWindowVisible(dialog) != FALSE; });
    ::PostMessageW(dialog, WM_CLOSE, 0, 0);
    Check(Eventually([&] { return !::IsWindowVisible(dialog); }), "the close box hides it");
    Check(::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT, "keyfill keeps running");

    ::PostMessageW(dialog, WM_COMMAND, 105, 0);
    Check(::WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0, "終了 ends keyfill");
    DWORD code = 1;
    ::GetExitCodeProcess(process.hProcess, &code);
    Check(code == 0, "exit code 0");
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return g_failures == 0 ? 0 : 1;
}

void Pump(int ms) {
    const DWORD end = ::GetTickCount() + DWORD(ms);
    while (::GetTickCount() < end) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::Sleep(10);
    }
}

// Types `macro` with the engine's keyboard into the focused control while this thread pumps.
void TypeInto(HWND field, const std::string& macro) {
    ::SetForegroundWindow(::GetParent(field));
    ::SetFocus(field);
    Pump(200);
    bool done = false;
    std::thread typing([&] {
        tv::RunMacro(macro, tv::SystemTypingPorts());
        done = true;
    });
    while (!done) {
        Pump(50);
    }
    typing.join();
    Pump(300);
}

int Type() {
    const HWND window =
        ::CreateWindowExW(0, L"STATIC", L"keyfill typing target", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                          0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr);
    const HWND field = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10,
                                         300, 24, window, nullptr, nullptr, nullptr);
    const HWND password =
        ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_PASSWORD, 10, 50,
                          300, 24, window, nullptr, nullptr, nullptr);
    Pump(300);

    TypeInto(field, "Abc123xyZ09\x88\x9f");
    wchar_t text[64] = {};
    ::GetWindowTextW(field, text, 64);
    Check(std::wstring(text) == L"Abc123xyZ09亜", "letters, digits and a kanji typed");

    ::SetFocus(password);
    Pump(100);
    SetHook();
    Check(dll_bPasswordField == 1, "a password field is reported");
    ReleaseHook();
    ::SetFocus(field);
    Pump(100);
    SetHook();
    Check(dll_bPasswordField == 0, "a plain field is not");
    ReleaseHook();
    ::DestroyWindow(window);
    return g_failures == 0 ? 0 : 1;
}

int Run(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring(argv[1]) == L"panel") {
        std::vector<char> shot(std::wcslen(argv[3]) * 3 + 1);
        ::WideCharToMultiByte(CP_UTF8, 0, argv[3], -1, shot.data(), int(shot.size()), nullptr,
                              nullptr);
        return Panel(argv[2], shot.data());
    }
    if (argc == 2 && std::wstring(argv[1]) == L"type") {
        return Type();
    }
    std::printf("usage: keyfill_win_driver panel KEYFILL_EXE SHOT_BMP | type\n");
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int result = Run(argc, argv);
    if (result == 0) {
        std::printf("DONE\n");
    }
    std::fflush(stdout);
    return result;
}
