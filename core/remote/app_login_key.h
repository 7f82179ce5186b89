#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace tv {

// AppLoginKey: the 128-bit XTEA key the client-side peer proves it holds at appLogin. An
// installation setting of that name, 16 bytes in hex, in wire order (the four key words
// little-endian).
constexpr char kAppLoginKeySetting[] = "AppLoginKey";
constexpr size_t kAppLoginKeySize = 16;

using AppLoginKey = std::array<uint8_t, kAppLoginKeySize>;

// Nothing when the setting is missing or malformed. The caller wipes the key after use.
std::optional<AppLoginKey> LoadAppLoginKey();

}  // namespace tv
