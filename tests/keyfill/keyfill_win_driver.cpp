// Drives the Windows build of keyfill under Wine: the panel from the outside (as a second
// program would, by window class and control ids), and the typing engine's keyboard into EDIT
// controls of its own. Prints one line per failed check and "DONE" at the end; exit code 0 when
// all held.
// usage: keyfill_win_driver panel KEYFILL_EXE SHOT_BMP | keyfill_win_driver type |
//        keyfill_win_driver session KEYFILL_EXE KEY_FILE
// session: keyfill beside the stand-in key DLL, whose key file is KEY_FILE: its tray icon and
// menu, a second instance refused, the panel's warnings, and a slot read with its PIN and typed
// by the typing thread into an EDIT control of this program.

#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "key_data_values.h"
#include "keyfill/typing_engine.h"
#include "keyfill/typing_ports.h"
#include "keyfillhook.h"

namespace {

int g_failures = 0;

constexpr UINT kTrayIconId = 9500;
constexpr UINT kTrayCallback = WM_APP + 10;
constexpr int kOutputCommand = 160;
constexpr int kPinField = 1003;
constexpr int kDataList = 1004;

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

struct Process {
    PROCESS_INFORMATION info{};
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() {
        if (info.hProcess != nullptr) {
            if (::WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) {
                ::TerminateProcess(info.hProcess, 1);
            }
            ::CloseHandle(info.hThread);
            ::CloseHandle(info.hProcess);
        }
    }
    bool Start(const wchar_t* exe) {
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        std::wstring commandLine = L"\"" + std::wstring(exe) + L"\"";
        return ::CreateProcessW(exe, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                nullptr, &startup, &info) != FALSE;
    }
    bool Running() const { return ::WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT; }
    // The exit code once the process has ended within 30 s, else -1.
    long EndedWith() const {
        DWORD code = 0;
        if (::WaitForSingleObject(info.hProcess, 30000) != WAIT_OBJECT_0 ||
            !::GetExitCodeProcess(info.hProcess, &code)) {
            return -1;
        }
        return long(code);
    }
};

// Starts keyfill and waits for its panel and for WM_INITDIALOG to fill its list (the window
// exists before).
HWND StartKeyfill(Process& keyfill, const wchar_t* exe) {
    if (!keyfill.Start(exe)) {
        Check(false, "keyfill starts");
        return nullptr;
    }
    HWND dialog = nullptr;
    Check(Eventually([&] { return (dialog = ::FindWindowW(L"TvKeyfill", nullptr)) != nullptr; }),
          "the panel of class TvKeyfill comes up");
    if (dialog != nullptr) {
        const HWND list = ::GetDlgItem(dialog, kDataList);
        Check(Eventually([&] { return ::SendMessageW(list, LB_GETCOUNT, 0, 0) == 8; }),
              "eight Data entries");
    }
    return dialog;
}

int Panel(const wchar_t* exe, const char* shot) {
    Process keyfill;
    const HWND dialog = StartKeyfill(keyfill, exe);
    if (dialog == nullptr) {
        return 1;
    }
    const HWND list = ::GetDlgItem(dialog, kDataList);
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
    Check(keyfill.Running(), "keyfill keeps running");

    ::PostMessageW(dialog, WM_COMMAND, 105, 0);
    Check(keyfill.EndedWith() == 0, "終了 ends keyfill with exit code 0");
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

constexpr uint32_t kSerial = 40961;
constexpr char kPin[] = "7319";
constexpr int kSlot = 3;
// Letters, digits, a blank and the kanji 亜 in Shift-JIS.
constexpr char kSlotText[] = "Slot3 Typed 42\x88\x9f";
constexpr wchar_t kTypedText[] = L"Slot3 Typed 42亜";

// The key file of the stand-in DLL: the access code of the settings and the keys.
void WriteKeyFile(const std::wstring& path, bool withKey) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out << "code " << tv::test::kTestAccessCode << "\n";
    if (withKey) {
        tv::standin::SimulatedKey key = tv::test::ProvisionedKey(kSerial, false);
        tv::test::SealSlotOnKey(key, kSlot, kPin, tv::test::PlaintextOf(kSlotText));
        out << tv::standin::FormatKey(key) << "\n";
    }
}

// The settings keyfill reads from the 64-bit view: the access code and the key-memory values.
bool WriteSettings() {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Vonel\\tolvane2\\Settings", 0, nullptr, 0,
                          KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key,
                          nullptr) != ERROR_SUCCESS) {
        return false;
    }
    bool written = true;
    for (const auto& [name, text] : tv::test::TestKeyMemorySettingTexts()) {
        const std::wstring value(text.begin(), text.end());
        written = written &&
                  ::RegSetKeyValueW(key, nullptr, std::wstring(name.begin(), name.end()).c_str(),
                                    REG_SZ, value.c_str(),
                                    DWORD((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    ::RegCloseKey(key);
    return written;
}

NOTIFYICONDATAW IconRecord(HWND dialog) {
    NOTIFYICONDATAW record{};
    record.cbSize = sizeof(record);
    record.hWnd = dialog;
    record.uID = kTrayIconId;
    return record;
}

// Whether the shell holds keyfill's icon: modifying an icon succeeds only while it exists.
bool TrayIconPresent(HWND dialog) {
    NOTIFYICONDATAW record = IconRecord(dialog);
    record.uFlags = NIF_TIP;
    std::wcscpy(record.szTip, L"Keyfill");
    return ::Shell_NotifyIconW(NIM_MODIFY, &record) != FALSE;
}

bool DeleteTrayIcon(HWND dialog) {
    NOTIFYICONDATAW record = IconRecord(dialog);
    return ::Shell_NotifyIconW(NIM_DELETE, &record) != FALSE;
}

std::wstring TitleOf(HWND window) {
    wchar_t text[128] = {};
    ::GetWindowTextW(window, text, 128);
    return text;
}

struct BoxSearch {
    DWORD processId;
    HWND found;
};

// An EnumWindows callback: a lambda has no stdcall form for the 32-bit build.
BOOL CALLBACK FindMessageBox(HWND window, LPARAM context) {
    auto& wanted = *reinterpret_cast<BoxSearch*>(context);
    wchar_t className[16] = {};
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    ::GetClassNameW(window, className, 16);
    if (owner == wanted.processId && std::wstring(className) == L"#32770" &&
        ::IsWindowVisible(window)) {
        wanted.found = window;
        return FALSE;
    }
    return TRUE;
}

// A visible message box (dialog class #32770) of the process.
HWND MessageBoxOf(DWORD processId) {
    BoxSearch search{processId, nullptr};
    ::EnumWindows(FindMessageBox, LPARAM(&search));
    return search.found;
}

struct Box {
    HWND window = nullptr;
    std::wstring caption;
    std::wstring text;
    HWND owner = nullptr;
};

// Waits for a message box of the process, reads it and closes it with its OK button.
Box TakeMessageBox(DWORD processId) {
    Box box;
    if (!Eventually([&] { return (box.window = MessageBoxOf(processId)) != nullptr; })) {
        return box;
    }
    box.caption = TitleOf(box.window);
    box.text = DialogItemText(box.window, 0xFFFF);
    box.owner = ::GetWindow(box.window, GW_OWNER);
    ::PostMessageW(box.window, WM_COMMAND, IDOK, 0);
    Eventually([&] { return !::IsWindow(box.window); });
    return box;
}

// Command 1 of the panel, then the warning it shows: its text, caption "Keyfill" and the panel
// as its owner.
void ExpectWarning(const Process& keyfill, HWND dialog, const wchar_t* text, const char* what) {
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    const Box box = TakeMessageBox(keyfill.info.dwProcessId);
    if (box.window == nullptr) {
        std::printf("FAIL: %s: no message box\n", what);
        ++g_failures;
        return;
    }
    if (box.text != text || box.caption != L"Keyfill" || box.owner != dialog) {
        std::printf("FAIL: %s: a box other than expected (text %s, caption %s, %s)\n", what,
                    box.text == text ? "right" : "wrong",
                    box.caption == L"Keyfill" ? "right" : "wrong",
                    box.owner == dialog ? "owned by the panel" : "not owned by the panel");
        ++g_failures;
    }
}

HWND FocusOf(HWND dialog) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(dialog, nullptr), &info);
    return info.hwndFocus;
}

void Tap(WORD key) {
    const BYTE scan = BYTE(::MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    ::keybd_event(BYTE(key), scan, 0, 0);
    ::Sleep(50);
    ::keybd_event(BYTE(key), scan, KEYEVENTF_KEYUP, 0);
    ::Sleep(50);
}

HWND OpenMenu() {
    HWND menu = nullptr;
    Eventually([&] {
        menu = ::FindWindowW(L"#32768", nullptr);
        return menu != nullptr && ::IsWindowVisible(menu);
    });
    return menu != nullptr && ::IsWindowVisible(menu) ? menu : nullptr;
}

// The tray icon's right click opens the popup menu; `downs` times Down and Enter pick an item.
bool PickFromTrayMenu(HWND dialog, int downs) {
    ::PostMessageW(dialog, kTrayCallback, kTrayIconId, WM_RBUTTONUP);
    const HWND menu = OpenMenu();
    if (menu == nullptr) {
        return false;
    }
    for (int i = 0; i < downs; ++i) {
        Tap(VK_DOWN);
    }
    Tap(VK_RETURN);
    return Eventually([&] { return !::IsWindowVisible(menu); });
}

int Session(const wchar_t* exe, const wchar_t* keyFile) {
    Check(WriteSettings(), "the settings written");
    WriteKeyFile(keyFile, false);
    Process keyfill;
    const HWND dialog = StartKeyfill(keyfill, exe);
    if (dialog == nullptr) {
        return 1;
    }
    const HWND list = ::GetDlgItem(dialog, kDataList);
    Check(Eventually([&] { return TrayIconPresent(dialog); }), "the tray icon is added");

    // A second start in the same session: its own box without owner, exit code 0; the first
    // runs on with its panel.
    {
        Process second;
        Check(second.Start(exe), "a second keyfill starts");
        const Box box = TakeMessageBox(second.info.dwProcessId);
        Check(box.text == L"Another instance already running" && box.caption == L"Keyfill" &&
                  box.owner == nullptr,
              "the second instance shows \"Another instance already running\"");
        Check(second.EndedWith() == 0, "the second instance ends with 0");
        Check(keyfill.Running() && ::IsWindow(dialog) &&
                  ::FindWindowW(L"TvKeyfill", nullptr) == dialog,
              "the first instance is untouched");
    }

    // Only the right button's release opens the menu.
    ::PostMessageW(dialog, kTrayCallback, kTrayIconId, WM_LBUTTONUP);
    ::PostMessageW(dialog, kTrayCallback, kTrayIconId, WM_RBUTTONDOWN);
    ::Sleep(1000);
    const HWND stray = ::FindWindowW(L"#32768", nullptr);
    Check(stray == nullptr || !::IsWindowVisible(stray), "no menu on other mouse messages");
    Check(PickFromTrayMenu(dialog, 1), "the tray menu opens on the right button");
    Check(Eventually([&] { return ::IsWindowVisible(dialog) != FALSE; }),
          "the menu's first item 出力 shows the panel");
    if (!keyfill.Running()) {
        std::printf("FAIL: keyfill ended\n");
        return 1;
    }

    ExpectWarning(keyfill, dialog, L"USBキー未接続", "no key");
    WriteKeyFile(keyFile, true);
    ::SendMessageW(list, LB_SETCURSEL, WPARAM(-1), 0);
    ExpectWarning(keyfill, dialog, L"Dataを選択してください", "no Data selected");
    Check(Eventually([&] { return FocusOf(dialog) == list; }), "the list gets the focus");
    ::SendMessageW(list, LB_SETCURSEL, kSlot - 1, 0);
    ::SetDlgItemTextW(dialog, kPinField, L"");
    ExpectWarning(keyfill, dialog, L"Pinを設定してください", "an empty PIN");
    Check(Eventually([&] { return FocusOf(dialog) == ::GetDlgItem(dialog, kPinField); }),
          "the PIN field gets the focus");
    ::SetDlgItemTextW(dialog, kPinField, L"9999");
    ExpectWarning(keyfill, dialog, L"データ読み込みエラー", "a wrong PIN");
    Check(DialogItemText(dialog, kPinField) == L"9999", "the wrong PIN stays in its field");

    // The right PIN: the typing thread types the slot's text 5 s later into whatever has the
    // focus, here an EDIT control of this program.
    const HWND window =
        ::CreateWindowExW(0, L"STATIC", L"keyfill typing target", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                          0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr);
    const HWND field = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10,
                                         300, 24, window, nullptr, nullptr, nullptr);
    Pump(300);
    ::SetDlgItemTextW(dialog, kPinField, std::wstring(kPin, kPin + sizeof kPin - 1).c_str());
    const HWND button = ::GetDlgItem(dialog, IDOK);
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    Check(Eventually([&] { return !::IsWindowEnabled(button); }),
          "the output button is disabled while the job runs");
    // Enter again while the job runs starts no second one.
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    ::SetForegroundWindow(window);
    ::SetFocus(field);
    bool ended = false;
    for (int i = 0; i < 600 && !ended; ++i) {
        Pump(50);
        ended = ::IsWindowEnabled(button) && !::IsWindowVisible(dialog);
    }
    Check(ended, "the job ends: button enabled again, panel hidden");
    Pump(500);
    wchar_t typed[64] = {};
    ::GetWindowTextW(field, typed, 64);
    Check(std::wstring(typed) == kTypedText, "Data3's text typed once into the focused field");
    if (std::wstring(typed) != kTypedText) {
        std::vector<char> utf8(256);
        ::WideCharToMultiByte(CP_UTF8, 0, typed, -1, utf8.data(), int(utf8.size()), nullptr,
                              nullptr);
        std::printf("typed: %s\n", utf8.data());
    }
    Check(DialogItemText(dialog, kPinField).empty(), "the PIN field is emptied");
    Check(MessageBoxOf(keyfill.info.dwProcessId) == nullptr, "no box from a second job");

    // A password field with the focus: the job refuses with "pass field" and types nothing.
    const HWND password =
        ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_PASSWORD, 10, 50,
                          300, 24, window, nullptr, nullptr, nullptr);
    ::PostMessageW(dialog, WM_COMMAND, kOutputCommand, 0);
    Eventually([&] { return ::IsWindowVisible(dialog) != FALSE; });
    ::SetDlgItemTextW(dialog, kPinField, std::wstring(kPin, kPin + sizeof kPin - 1).c_str());
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    Eventually([&] { return !::IsWindowEnabled(button); });
    ::SetForegroundWindow(window);
    ::SetFocus(password);
    HWND refusal = nullptr;
    for (int i = 0; i < 600 && refusal == nullptr; ++i) {
        Pump(50);
        refusal = MessageBoxOf(keyfill.info.dwProcessId);
    }
    Check(refusal != nullptr && DialogItemText(refusal, 0xFFFF) == L"pass field" &&
              TitleOf(refusal).empty() && ::GetWindow(refusal, GW_OWNER) == nullptr,
          "a password field gets the box \"pass field\" without caption or owner");
    if (refusal != nullptr) {
        ::PostMessageW(refusal, WM_COMMAND, IDOK, 0);
    }
    Check(Eventually([&] { return ::IsWindowEnabled(button) && !::IsWindowVisible(dialog); }),
          "the refused job ends: button enabled again, panel hidden");
    Pump(300);
    Check(::GetWindowTextLengthW(password) == 0, "nothing typed into the password field");
    ::DestroyWindow(window);

    // The shell lost its icons (Explorer restarted): "TaskbarCreated" brings it back.
    Check(DeleteTrayIcon(dialog) && !TrayIconPresent(dialog), "the icon taken off by the shell");
    ::PostMessageW(dialog, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    Check(Eventually([&] { return TrayIconPresent(dialog); }),
          "TaskbarCreated adds the tray icon again");

    // 終了, below the separator.
    Check(PickFromTrayMenu(dialog, 2), "the tray menu opens again");
    // Wine's shell drops the icons of a destroyed window by itself, so whether keyfill deletes
    // its icon at the end cannot be seen here.
    Check(keyfill.EndedWith() == 0, "終了 ends keyfill with 0");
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
    if (argc == 4 && std::wstring(argv[1]) == L"session") {
        return Session(argv[2], argv[3]);
    }
    std::printf(
        "usage: keyfill_win_driver panel KEYFILL_EXE SHOT_BMP | type | session "
        "KEYFILL_EXE KEY_FILE\n");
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
