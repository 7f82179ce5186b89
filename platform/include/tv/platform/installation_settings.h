#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::platform {

// Values that must agree with peers or with the key's software (AppLoginKey, EventKey,
// KeyAccessCode, ...) are settings of the installation, read at run time from one source that
// users cannot write. Nothing read here is ever printed or logged.
//
// Text form: byte strings as hexadecimal bytes in wire order ("00a1ff..."), numbers in
// decimal, other texts as they stand. What the readers hold themselves is wiped before it is
// freed, on every path; the caller wipes the text or bytes it gets. Windows reads the 64-bit
// registry view, also in the 32-bit programs.
std::optional<std::string> ReadInstallationSetting(std::string_view name);

// A byte string setting of exactly `size` bytes; missing or malformed gives nothing.
std::optional<std::vector<uint8_t>> ReadSettingBytes(std::string_view name, size_t size);

// The bytes of a byte string in its text form (also the empty one); nothing when malformed.
std::optional<std::vector<uint8_t>> ParseSettingBytes(std::string_view text);

// An unsigned 32-bit decimal setting; missing, malformed or out of range gives nothing.
std::optional<uint32_t> ReadSettingNumber(std::string_view name);

}  // namespace tv::platform
