#pragma once

// Which key the user logged on with: the session's SessionData values TvTokenId and
// TvTokenSlotNo, as the logon service wrote them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

struct LogonKey {
    std::string tokenId;  // LogonTokenId: the serial number text without a trailing "w"
    int16_t slotNo = 0;   // LogonSlotNo
};

constexpr size_t kTokenIdBufferBytes = 256;
constexpr size_t kSlotNoBufferBytes = 64;

// HKLM path of a session's SessionData key.
std::string SessionDataKeyPath(uint32_t session);

// One trailing lower-case "w" dropped, so a serial sent with it and one without identify the
// same key.
std::string DropTrailingW(std::string_view tokenId);

// Nothing when the key cannot be opened or either value is missing or too long for its
// buffer; TvTokenSlotNo is read only after TvTokenId.
std::optional<LogonKey> ReadSessionTokenValues(uint32_t session);

}  // namespace tv
