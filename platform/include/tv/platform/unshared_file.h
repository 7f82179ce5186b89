#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tv::platform {

// Opens the file for reading without sharing it (no other opener while it is open; an empty
// file is made when it has vanished, as OPEN_ALWAYS does) and reads at most `maxBytes`. Nothing
// when it cannot be opened or read.
std::optional<std::vector<uint8_t>> ReadFileUnshared(const std::string& path, size_t maxBytes);

}  // namespace tv::platform
