#include "keyfill/macro_bytes.h"

#include <optional>

namespace tv {
namespace {

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

}  // namespace

int ParseHexPair(std::string_view text, int& value) {
    if (text.size() != 2) {
        return -1;
    }
    const auto high = HexDigit(text[0]);
    const auto low = HexDigit(text[1]);
    if (!high || !low) {
        return -1;
    }
    value = *high * 16 + *low;
    return 0;
}

int IsLeadByte(uint8_t byte) {
    return byte > 0x7F ? 1 : 0;
}

}  // namespace tv
