#include "tv/platform/base64.h"

#include <windows.h>

#include <wincrypt.h>

namespace tv::platform {

std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text) {
    if (text.empty() || text.size() > MAXDWORD) {
        return std::nullopt;
    }
    DWORD size = 0;
    if (!::CryptStringToBinaryA(text.data(), DWORD(text.size()), CRYPT_STRING_BASE64, nullptr,
                                &size, nullptr, nullptr)) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(size);
    if (!::CryptStringToBinaryA(text.data(), DWORD(text.size()), CRYPT_STRING_BASE64, bytes.data(),
                                &size, nullptr, nullptr)) {
        return std::nullopt;
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace tv::platform
