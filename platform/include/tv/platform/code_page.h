#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tv::platform {

// Shift-JIS (code page 932) bytes as UTF-16, as MultiByteToWideChar(932, 0, ...) gives them:
// a byte sequence without a character becomes U+30FB, the code page's default character. At
// most `maxUnits` units; nothing when the result would not fit.
std::u16string ShiftJisToUtf16(std::string_view bytes, size_t maxUnits);

// The same text as UTF-8, the suite's text.
std::string ShiftJisToUtf8(std::string_view bytes);

}  // namespace tv::platform
