/*
 * Reads the AppLoginKey setting as exactly 16 bytes, copies it into a fixed array and wipes the
 * setting's buffer, so that only the returned array holds the key.
 */
#include "core/remote/app_login_key.h"

#include <algorithm>

#include "core/crypto/secure_wipe.h"
#include "tv/platform/installation_settings.h"

namespace tv {

std::optional<AppLoginKey> LoadAppLoginKey() {
    auto bytes = platform::ReadSettingBytes(kAppLoginKeySetting, kAppLoginKeySize);
    if (!bytes) {
        return std::nullopt;
    }
    AppLoginKey key;
    std::copy(bytes->begin(), bytes->end(), key.begin());
    SecureWipe(bytes->data(), uint32_t(bytes->size()));
    return key;
}

}  // namespace tv
