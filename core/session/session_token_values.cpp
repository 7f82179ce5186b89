/*
 * Reads and writes the logon key's values under the session's SessionData registry key through the
 * platform registry wrapper, opening the key anew on every call. The slot travels as decimal text,
 * and the serial loses one trailing "w" when read.
 */
#include "core/session/session_token_values.h"

#include "core/session/leading_decimal.h"

#include "tv/platform/installation_settings.h"
#include "tv/platform/registry.h"

namespace tv {

using platform::RegistryAccess;
using platform::RegistryKey;

std::string SessionDataKeyPath(uint32_t session) {
    return "Software\\Microsoft\\Windows\\CurrentVersion\\Authentication\\LogonUI\\SessionData\\" +
           std::to_string(session);
}

std::string SlotNoText(int16_t slot) {
    // Widened to int so that to_string prints the signed value: -1 gives "-1", which
    // SlotNoFromText reads back as -1.
    return std::to_string(int(slot));
}

int16_t SlotNoFromText(std::string_view text) {
    return LeadingDecimalAs16(text);
}

std::string WithoutTrailingLowerW(std::string serial) {
    // Only one is dropped: "123ww" becomes "123w", and an upper-case "W" stays.
    if (!serial.empty() && serial.back() == 'w') {
        serial.pop_back();
    }
    return serial;
}

std::optional<TokenValues> ReadTokenValues(uint32_t session, size_t tokenIdBytes) {
    auto key = RegistryKey::Open(SessionDataKeyPath(session), RegistryAccess::Read);
    if (!key) {
        return std::nullopt;
    }
    auto serial = key->ReadString(kTvTokenId, tokenIdBytes);
    if (!serial) {
        return std::nullopt;
    }
    auto slot = key->ReadString(kTvTokenSlotNo, kTokenSlotNoBytes);
    if (!slot) {
        return std::nullopt;
    }
    return TokenValues{WithoutTrailingLowerW(std::move(*serial)), SlotNoFromText(*slot)};
}

bool WriteTokenValues(uint32_t session, std::string_view serial, int16_t slot) {
    auto key = RegistryKey::Open(SessionDataKeyPath(session), RegistryAccess::All);
    if (!key || !key->WriteString(kTvTokenId, serial)) {
        return false;
    }
    // The result of the slot write is not checked, so true means only that TvTokenId was written.
    key->WriteString(kTvTokenSlotNo, SlotNoText(slot));
    return true;
}

int64_t ReadLogonTime(uint32_t session) {
    // Opened with full access even for this read, so a caller without write access gets 0.
    auto key = RegistryKey::Open(SessionDataKeyPath(session), RegistryAccess::All);
    if (!key) {
        return 0;
    }
    return key->ReadQword(kLogonTime).value_or(0);
}

bool StampLogonTime(uint32_t session, int64_t now) {
    auto key = RegistryKey::Open(SessionDataKeyPath(session), RegistryAccess::All);
    if (!key) {
        return false;
    }
    // True reports only that the key opened; the result of the write is not checked.
    key->WriteQword(kLogonTime, now);
    return true;
}

void ClearTokenValues(uint32_t session) {
    auto key = RegistryKey::Open(SessionDataKeyPath(session), RegistryAccess::All);
    // The && chain keeps the order: TvTokenSlotNo is tried only after TvTokenId was deleted, and
    // LogonTime only after both.
    if (key && key->DeleteValue(kTvTokenId) && key->DeleteValue(kTvTokenSlotNo)) {
        key->DeleteValue(kLogonTime);
    }
}

bool WriteLastLoggedOnProvider(uint32_t session, std::string_view classId) {
    auto key = RegistryKey::Open(SessionDataKeyPath(session), RegistryAccess::All);
    return key && key->WriteString(kLastLoggedOnProvider, classId);
}

std::optional<std::string> LogonComponentClassId() {
    return platform::ReadInstallationSetting(kLogonComponentClassIdSetting);
}

}  // namespace tv
