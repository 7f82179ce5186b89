#pragma once

// The contract's texts are UTF-8; Win32 takes and gives UTF-16.

#include <string>
#include <string_view>

namespace tv::platform::win {

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

}  // namespace tv::platform::win
