#include "tv/platform/installation_settings.h"

#include <windows.h>

#include "../common/secret_wipe.h"
#include "scoped_handle_win.h"

namespace tv::platform {
namespace {

// Administrators write this key; users can only read it. The 32-bit programs (keyfill,
// logsetup) read the 64-bit view too, where the installer writes, not WOW6432Node.
constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\Vonel\\tolvane2\\Settings";
constexpr DWORD kMaxSettingChars = 512;

}  // namespace

std::optional<std::string> ReadInstallationSetting(std::string_view name) {
    win::RegistryKeyHandle key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY,
                        key.receive()) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    const std::wstring wideName(name.begin(), name.end());
    wchar_t value[kMaxSettingChars] = {};
    DWORD bytes = sizeof(value) - sizeof(wchar_t);
    const LSTATUS status =
        ::RegGetValueW(key.get(), nullptr, wideName.c_str(), RRF_RT_REG_SZ, nullptr, value, &bytes);
    std::optional<std::string> text;
    if (status == ERROR_SUCCESS) {
        // Sized once, so no growing copy of the value is left behind.
        const size_t length = wcsnlen(value, kMaxSettingChars);
        text.emplace(length, '\0');
        for (size_t i = 0; i < length && text; ++i) {
            if (value[i] > 0x7F) {
                secret::Wipe(*text);
                text.reset();
            } else {
                (*text)[i] = char(value[i]);
            }
        }
    }
    secret::Wipe(value, sizeof(value));
    return text;
}

}  // namespace tv::platform
