#pragma once
// The characters of the Japanese (JIS) keyboard layout as virtual keys.

#include <cstdint>
#include <optional>

namespace tv {

struct JisKey {
    uint8_t virtualKey = 0;
    bool shift = false;
};

// Letters, digits and the signs of the JIS layout, looked up in the order lower-case letters,
// upper-case letters, unshifted row, shifted row; nothing for any other byte.
std::optional<JisKey> LookUpJisKey(uint8_t character);

}  // namespace tv
