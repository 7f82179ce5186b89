#pragma once

// UTF-8 (the suite's text) to and from UTF-16 (the registry's and the Win32 API's text), and
// the UTF-16 measures that buffer sizes of those APIs are given in. Internal to the platform.

#include <string>
#include <string_view>

namespace tv::platform::text {

// Malformed UTF-8 and lone surrogates become U+FFFD, so a conversion never fails.
std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);

// Number of UTF-16 units the text takes.
size_t Utf16Length(std::string_view utf8);

// The longest prefix that takes at most `units` UTF-16 units; a character is never split.
std::string_view Utf16Prefix(std::string_view utf8, size_t units);

}  // namespace tv::platform::text
