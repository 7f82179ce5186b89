/*
 * Reads and writes the three fields the programs use in the 210-byte key-info reply; the id text
 * is written but never parsed.
 */
#include "core/remote/token_info_record.h"

#include <algorithm>

#include "core/remote/wire.h"

namespace tv {
namespace {

constexpr size_t kIdOffset = 6;
constexpr size_t kBlankOffset = 43;

}  // namespace

std::optional<TokenInfoRecord> ParseTokenInfoRecord(std::span<const uint8_t> plaintext) {
    // Checking the full size first lets the reads and the byte at offset 43 go unchecked.
    if (plaintext.size() < kTokenInfoWireSize) {
        return std::nullopt;
    }
    WireReader r(plaintext);
    TokenInfoRecord record;
    r.u32(record.serial);
    r.u16(record.index);
    // Only a byte of exactly 1 counts as blank; 2 or 255 read as 0.
    record.blank = plaintext[kBlankOffset] == 1 ? 1 : 0;
    return record;
}

std::array<uint8_t, kTokenInfoWireSize> BuildTokenInfoWire(const TokenInfoRecord& record,
                                                           std::string_view id) {
    std::array<uint8_t, kTokenInfoWireSize> wire{};
    WireWriter w;
    w.u32(record.serial);
    w.u16(record.index);
    std::copy(w.result().begin(), w.result().end(), wire.begin());
    // Keeping at most 32 bytes leaves byte 38, the last of the id field, as its zero terminator.
    std::string_view cut = id.substr(0, kTokenInfoIdSize - 1);
    std::copy(cut.begin(), cut.end(), wire.begin() + kIdOffset);
    wire[kBlankOffset] = record.blank == 1 ? 1 : 0;
    return wire;
}

}  // namespace tv
