/*
 * Finds which key the session logged on with by reading two string values under the session's
 * SessionData registry key; any failed step gives nothing.
 */
#include "warden/session_token_values.h"

#include "tv/platform/registry.h"
#include "warden/leading_decimal.h"

namespace tv {

// For session 3, the path ends in "\SessionData\3".
std::string SessionDataKeyPath(uint32_t session) {
    return "Software\\Microsoft\\Windows\\CurrentVersion\\Authentication\\LogonUI\\SessionData\\" +
           std::to_string(session);
}

std::string DropTrailingW(std::string_view tokenId) {
    // Only one "w" is removed: "1234w" becomes "1234", "1234ww" becomes "1234w", and "w" alone
    // becomes an empty id.
    if (!tokenId.empty() && tokenId.back() == 'w') {
        tokenId.remove_suffix(1);
    }
    return std::string(tokenId);
}

std::optional<LogonKey> ReadSessionTokenValues(uint32_t session) {
    auto key =
        platform::RegistryKey::Open(SessionDataKeyPath(session), platform::RegistryAccess::Read);
    if (!key) {
        return std::nullopt;
    }
    auto tokenId = key->ReadString("TvTokenId", kTokenIdBufferBytes);
    if (!tokenId) {
        return std::nullopt;
    }
    auto slotNo = key->ReadString("TvTokenSlotNo", kSlotNoBufferBytes);
    if (!slotNo) {
        return std::nullopt;
    }
    // The slot text is turned into its leading decimal value as a 16-bit number.
    return LogonKey{DropTrailingW(*tokenId), LeadingDecimalAs16(*slotNo)};
}

}  // namespace tv
