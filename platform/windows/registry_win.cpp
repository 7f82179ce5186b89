#include "tv/platform/registry.h"

#include <windows.h>

#include "scoped_handle_win.h"
#include "wide_text_win.h"

namespace tv::platform {

struct RegistryKey::Handle {
    explicit Handle(HKEY opened) : key(opened) {}

    win::RegistryKeyHandle key;
};

RegistryKey::RegistryKey(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&&) noexcept = default;
RegistryKey::~RegistryKey() = default;

std::optional<RegistryKey> RegistryKey::Open(std::string_view path, RegistryAccess access,
                                             RegistryView view) {
    HKEY key = nullptr;
    REGSAM rights = access == RegistryAccess::All ? KEY_ALL_ACCESS : KEY_READ;
    if (view == RegistryView::Native) {
        rights |= KEY_WOW64_64KEY;
    }
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, win::Wide(path).c_str(), 0, rights, &key) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return RegistryKey(std::make_unique<Handle>(key));
}

std::optional<std::vector<uint8_t>> RegistryKey::ReadData(std::string_view name,
                                                          size_t maxBytes) const {
    std::vector<uint8_t> data(maxBytes);
    DWORD size = DWORD(maxBytes);
    if (::RegQueryValueExW(handle_->key.get(), win::Wide(name).c_str(), nullptr, nullptr,
                           data.empty() ? nullptr : data.data(), &size) != ERROR_SUCCESS ||
        size > maxBytes) {
        return std::nullopt;
    }
    data.resize(size);
    return data;
}

bool RegistryKey::WriteString(std::string_view name, std::string_view value) {
    const std::wstring text = win::Wide(value);
    return ::RegSetValueExW(handle_->key.get(), win::Wide(name).c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(text.c_str()),
                            DWORD((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool RegistryKey::WriteQword(std::string_view name, int64_t value) {
    return ::RegSetValueExW(handle_->key.get(), win::Wide(name).c_str(), 0, REG_QWORD,
                            reinterpret_cast<const BYTE*>(&value), sizeof(value)) == ERROR_SUCCESS;
}

bool RegistryKey::DeleteValue(std::string_view name) {
    return ::RegDeleteValueW(handle_->key.get(), win::Wide(name).c_str()) == ERROR_SUCCESS;
}

}  // namespace tv::platform
