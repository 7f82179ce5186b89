/*
 * Turns installation settings into exact-length hex bytes or whole decimal numbers. The setting's
 * text, and any half-made bytes, are zeroed before they are dropped, because these settings hold
 * secrets.
 */
#include "tv/platform/installation_settings.h"

#include <charconv>

#include "base/ascii_text.h"
#include "secret_wipe.h"

namespace tv::platform {

std::optional<std::vector<uint8_t>> ParseSettingBytes(std::string_view text) {
    // Each byte takes two hex digits, so an odd length cannot be whole.
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(text.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int hi = HexDigitValue(text[2 * i]);
        const int lo = HexDigitValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            // The bytes made so far may be half a key.
            secret::Wipe(bytes);
            return std::nullopt;
        }
        // For example, digit values 3 and 15 give 0x3F.
        bytes[i] = uint8_t(hi << 4 | lo);
    }
    return bytes;
}

std::optional<std::vector<uint8_t>> ReadSettingBytes(std::string_view name, size_t size) {
    auto text = ReadInstallationSetting(name);
    if (!text) {
        return std::nullopt;
    }
    // A text of any length other than two digits per byte gives nothing, without being parsed.
    auto bytes = text->size() == 2 * size ? ParseSettingBytes(*text) : std::nullopt;
    secret::Wipe(*text);
    return bytes;
}

std::optional<uint32_t> ReadSettingNumber(std::string_view name) {
    auto text = ReadInstallationSetting(name);
    if (!text) {
        return std::nullopt;
    }
    uint32_t value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // from_chars takes no sign or blanks and fails above 4294967295. Trailing characters, as in
    // "12a", leave `end` short. Each of these cases gives nothing.
    const bool whole = !text->empty() && error == std::errc() && end == text->data() + text->size();
    // Numbers such as KeyAccessCode are secrets as well.
    secret::Wipe(*text);
    if (!whole) {
        return std::nullopt;
    }
    return value;
}

}  // namespace tv::platform
