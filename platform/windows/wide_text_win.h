#pragma once

// The suite's UTF-8 text to and from the UTF-16 of the W functions (wchar_t is 16 bits there).

#include <string>
#include <string_view>

#include "../common/utf16_text.h"

namespace tv::platform::win {

inline std::wstring Wide(std::string_view utf8) {
    const std::u16string units = text::ToUtf16(utf8);
    return std::wstring(units.begin(), units.end());
}

inline std::string Narrow(std::wstring_view wide) {
    return text::ToUtf8(std::u16string(wide.begin(), wide.end()));
}

}  // namespace tv::platform::win
