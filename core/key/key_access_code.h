#pragma once

#include <cstdint>
#include <optional>

namespace tv {

// KeyAccessCode, the installation's code that every key operation passes to the USB-key access
// library: a short decimal number. Its text is held in a 16-byte buffer only long enough to be
// converted, then wiped. Nothing for a missing or malformed setting.
std::optional<int32_t> LoadKeyAccessCode();

// The conversion alone; wipes `text` (at most 16 bytes, NUL-terminated within them).
std::optional<int32_t> ConvertKeyAccessCode(char text[16]);

}  // namespace tv
