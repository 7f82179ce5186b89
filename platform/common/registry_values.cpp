#include "tv/platform/registry.h"

#include "utf16_text.h"

namespace tv::platform {

// The text of a REG_SZ as Windows gives it back: up to the first zero unit. Data without a
// terminating zero still needs room for one in the caller's buffer.
std::optional<std::string> RegistryKey::ReadString(std::string_view name,
                                                   size_t bufferBytes) const {
    auto data = ReadData(name, bufferBytes);
    if (!data) {
        return std::nullopt;
    }
    std::u16string units;
    for (size_t i = 0; i + 1 < data->size(); i += 2) {
        units.push_back(char16_t((*data)[i] | ((*data)[i + 1] << 8)));
    }
    const size_t end = units.find(u'\0');
    if (end == std::u16string::npos) {
        if ((units.size() + 1) * 2 > bufferBytes) {
            return std::nullopt;
        }
    } else {
        units.resize(end);
    }
    return text::ToUtf8(units);
}

std::optional<int64_t> RegistryKey::ReadQword(std::string_view name) const {
    auto data = ReadData(name, sizeof(int64_t));
    if (!data) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < data->size(); ++i) {
        value |= uint64_t((*data)[i]) << (8 * i);
    }
    return int64_t(value);
}

}  // namespace tv::platform
