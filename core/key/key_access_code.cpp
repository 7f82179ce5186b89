/*
 * Reads the KeyAccessCode setting into a zeroed 16-byte buffer and wipes the setting's copy. It
 * then converts the buffer's decimal text, wiping the buffer whatever the outcome.
 */
#include "core/key/key_access_code.h"

#include <charconv>
#include <cstring>
#include <string>

#include "core/crypto/secure_wipe.h"
#include "tv/platform/installation_settings.h"

namespace tv {
namespace {

constexpr size_t kCodeTextSize = 16;

void Wipe(std::string& text) {
    SecureWipe(reinterpret_cast<uint8_t*>(text.data()), uint32_t(text.size()));
}

}  // namespace

std::optional<int32_t> ConvertKeyAccessCode(char text[16]) {
    size_t length = strnlen(text, kCodeTextSize);
    int32_t code = 0;
    auto [end, error] = std::from_chars(text, text + length, code);
    // Accepts only 1 to 15 characters that from_chars reads fully into an int32_t. "12a" stops
    // early, "99999999999" is out of range and an empty text has length 0, so all three are
    // rejected; a leading minus sign is accepted.
    bool ok = length > 0 && length < kCodeTextSize && error == std::errc() && end == text + length;
    SecureWipe(reinterpret_cast<uint8_t*>(text), kCodeTextSize);
    if (!ok) {
        return std::nullopt;
    }
    return code;
}

std::optional<int32_t> LoadKeyAccessCode() {
    auto setting = platform::ReadInstallationSetting("KeyAccessCode");
    if (!setting) {
        return std::nullopt;
    }
    char text[kCodeTextSize] = {};
    // At most 15 characters fit, so the zeroed buffer always keeps a NUL for strnlen; a longer
    // setting is rejected after the setting has been wiped.
    bool fits = setting->size() < kCodeTextSize;
    if (fits) {
        std::memcpy(text, setting->data(), setting->size());
    }
    Wipe(*setting);
    if (!fits) {
        return std::nullopt;
    }
    return ConvertKeyAccessCode(text);
}

}  // namespace tv
