#pragma once
// Byte rules of the typing macro language.

#include <cstdint>
#include <string_view>

namespace tv {

// Exactly two hexadecimal digits (either case): value = first * 16 + second and 0; anything
// else -1 with value untouched.
int ParseHexPair(std::string_view text, int& value);

// 1 for every byte from 0x80 up: the first byte of a two-byte Shift-JIS character (half-width
// katakana included), else 0.
int IsLeadByte(uint8_t byte);

}  // namespace tv
