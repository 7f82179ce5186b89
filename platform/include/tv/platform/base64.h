#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tv::platform {

// Decodes Base64 text as the system's CryptStringToBinaryA does in its Base64 form: line breaks
// and blanks between the characters are skipped, "=" pads the last group. A character outside
// the alphabet, a group that is not whole, or empty text gives nothing.
std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text);

}  // namespace tv::platform
