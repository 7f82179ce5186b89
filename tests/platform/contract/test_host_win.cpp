/*
 * Implements the contract tests' host against the real Windows system. The version comes from
 * RtlGetVersion, found in ntdll at run time. Test keys and settings are written under
 * HKEY_LOCAL_MACHINE through the registry API. RunSelf starts this executable with CreateProcessW
 * and waits for it without a bound, ignoring the session. MachineScope does nothing here.
 */
#include <windows.h>

#include <filesystem>

#include "test_host.h"
#include "tv/platform/paths.h"

namespace tv::contract {

bool SimulatedMachine() {
    return false;
}

std::optional<bool> SystemVersionIs8OrLater() {
    using GetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    // The cast through void* turns the FARPROC into the exact function type; RtlGetVersion reports
    // the system's own version whatever the program's manifest says.
    const auto getVersion = reinterpret_cast<GetVersionFunction>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOW version = {};
    // The size field must be filled in before the call.
    version.dwOSVersionInfoSize = sizeof(version);
    // nullopt when the export is missing or the call returns a nonzero status.
    if (getVersion == nullptr || getVersion(&version) != 0) {
        return std::nullopt;
    }
    // 6.1 gives false, 6.2 and 6.3 give true, and 10.0 gives true through the major-version test.
    return version.dwMajorVersion > 6 ||
           (version.dwMajorVersion == 6 && version.dwMinorVersion >= 2);
}

MachineScope::MachineScope() = default;
MachineScope::~MachineScope() = default;

namespace {

std::wstring Wide(const std::string& ascii) {
    // Widens each byte on its own, so only ASCII text converts correctly.
    return std::wstring(ascii.begin(), ascii.end());
}

}  // namespace

bool CreateTestKey(const std::string& path) {
    HKEY key = nullptr;
    // Creates the key together with any missing parent keys.
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                          nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    ::RegCloseKey(key);
    return true;
}

// RegDeleteTreeW clears the subkeys and values, then RegDeleteKeyW removes the key itself. Results
// are ignored, so deleting an absent key just does nothing.
void DeleteTestKey(const std::string& path) {
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, Wide(path).c_str());
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, Wide(path).c_str());
}

bool WriteTestSetting(const std::string& name, const std::string& value, RegistryView view) {
    // KEY_WOW64_32KEY selects the 32-bit programs' view (WOW6432Node), and KEY_WOW64_64KEY selects
    // the native 64-bit view.
    const REGSAM bits = view == RegistryView::Programs32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Vonel\\tolvane2\\Settings", 0, nullptr, 0,
                          KEY_SET_VALUE | bits, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const std::wstring text = Wide(value);
    const bool written =
        ::RegSetValueExW(key, Wide(name).c_str(), 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(text.c_str()),
                         DWORD((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    return written;
}

std::string TestFolder() {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    const std::filesystem::path folder =
        std::filesystem::path(temp) / ("tvcontract" + std::to_string(::GetCurrentProcessId()));
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder.string();
}

int RunSelf(const std::vector<std::string>& args, std::optional<uint32_t>) {
    const std::wstring self = Wide(platform::OwnExecutablePath());
    std::wstring commandLine = L"\"" + self + L"\" --child";
    for (const auto& a : args) {
        // Each argument is wrapped in quotes, so spaces stay inside one argument.
        commandLine += L" \"" + Wide(a) + L"\"";
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process)) {
        return -1;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    // The DWORD exit code is returned as int; -1 above means the process could not be started.
    return int(code);
}

std::string UniqueName(const std::string& stem) {
    return stem + std::to_string(::GetCurrentProcessId());
}

}  // namespace tv::contract
