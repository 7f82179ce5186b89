#include "tv/platform/installation_settings.h"

#include <windows.h>

namespace tv::platform {
namespace {

// Administrators write this key; users can only read it.
constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\Vonel\\tolvane2\\Settings";
constexpr DWORD kMaxSettingChars = 512;

}  // namespace

std::optional<std::string> ReadInstallationSetting(std::string_view name) {
    std::wstring wideName(name.begin(), name.end());
    wchar_t value[kMaxSettingChars] = {};
    DWORD bytes = sizeof(value) - sizeof(wchar_t);
    LSTATUS status = ::RegGetValueW(HKEY_LOCAL_MACHINE, kSettingsKey, wideName.c_str(),
                                    RRF_RT_REG_SZ, nullptr, value, &bytes);
    if (status != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::string text;
    bool ascii = true;
    for (const wchar_t* p = value; *p != L'\0'; ++p) {
        ascii = ascii && *p <= 0x7F;
        text.push_back(char(*p));
    }
    ::SecureZeroMemory(value, sizeof(value));
    if (!ascii) {
        return std::nullopt;
    }
    return text;
}

}  // namespace tv::platform
