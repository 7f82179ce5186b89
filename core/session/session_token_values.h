#pragma once

// The identity of the logon key in a session's LogonUI SessionData values, shared by the
// service (writer) and TvWarden2 (reader). The key belongs to the system: it is opened, never
// created, and nothing locks it; readers rely on the order in which the pair is written and
// removed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

inline constexpr std::string_view kTvTokenId = "TvTokenId";
inline constexpr std::string_view kTvTokenSlotNo = "TvTokenSlotNo";
inline constexpr std::string_view kLogonTime = "LogonTime";
inline constexpr std::string_view kLastLoggedOnProvider = "LastLoggedOnProvider";

// The installation setting with the logon component's class identifier ("{...}").
inline constexpr std::string_view kLogonComponentClassIdSetting = "LogonComponentClassId";

// Reader buffer sizes in bytes (UTF-16 with the terminator): the watchdog's presence test and
// TvWarden2's read of the serial number; both read the slot into 64 bytes.
inline constexpr size_t kWatchdogTokenIdBytes = 32;
inline constexpr size_t kWardenTokenIdBytes = 256;
inline constexpr size_t kTokenSlotNoBytes = 64;

// "Software\...\LogonUI\SessionData\N".
std::string SessionDataKeyPath(uint32_t session);

// The slot as "%d" text, and back as a 16-bit signed number (leading decimal digits with an
// optional sign, as a C library conversion reads them; none gives 0).
std::string SlotNoText(int16_t slot);
int16_t SlotNoFromText(std::string_view text);

// One trailing lower-case "w" dropped, so a serial number sent with and without it identify the
// same key.
std::string WithoutTrailingLowerW(std::string serial);

struct TokenValues {
    std::string serial;  // trailing "w" already dropped
    int16_t slot = 0;
};

// Both token values of the session, read with `tokenIdBytes` for TvTokenId; nothing unless both
// are there and fit.
std::optional<TokenValues> ReadTokenValues(uint32_t session, size_t tokenIdBytes);

// TvTokenId, then TvTokenSlotNo only when the first was written. False when TvTokenId was not
// written (no key, no access).
bool WriteTokenValues(uint32_t session, std::string_view serial, int16_t slot);

// LogonTime in seconds since 1970; 0 when the key or the value cannot be read.
int64_t ReadLogonTime(uint32_t session);

// LogonTime = now (connect, logon, unlock). False when the key does not exist.
bool StampLogonTime(uint32_t session, int64_t now);

// Removes TvTokenId, TvTokenSlotNo and LogonTime in that order; a delete that fails ends the
// chain, so a session without TvTokenId keeps its LogonTime.
void ClearTokenValues(uint32_t session);

// LastLoggedOnProvider = the logon component's class identifier.
bool WriteLastLoggedOnProvider(uint32_t session, std::string_view classId);

// The installation's LogonComponentClassId; nothing when it is not set.
std::optional<std::string> LogonComponentClassId();

}  // namespace tv
