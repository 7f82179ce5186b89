#pragma once

// The reply of the key info command: 210 bytes on the wire, of which the programs use three
// fields; the rest is carried for the peer's software.
//   0 u32 serial, 4 u16 index, 6 id text (33 bytes, zero padded), 39 opaque (4),
//   43 blank flag (1 = credential area blank), 44 opaque (2), 46 u32, 50 8 x u32, 82 32 x u32

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tv {

constexpr size_t kTokenInfoWireSize = 210;
constexpr size_t kTokenInfoIdSize = 33;

struct TokenInfoRecord {
    uint32_t serial = 0;
    uint16_t index = 0;
    int blank = 0;
};

// Nothing when the 210 bytes are not all there.
std::optional<TokenInfoRecord> ParseTokenInfoRecord(std::span<const uint8_t> plaintext);

// The peer's half; the opaque fields are zero. An id longer than 32 bytes is cut.
std::array<uint8_t, kTokenInfoWireSize> BuildTokenInfoWire(const TokenInfoRecord& record,
                                                           std::string_view id);

}  // namespace tv
