#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tv::platform {

// INI files read with the rules of the private-profile API (GetPrivateProfileStringW and
// GetPrivateProfileIntW): section and key names ignore case, blanks around names and values
// are dropped, a value in matching single or double quotes loses them, only the first section
// of a name counts, there is no comment syntax, and a missing file, section or key gives the
// default. Texts are UTF-8; Windows reads a file without byte-order mark in the ANSI code page,
// the simulated machine (its own parser, held to the same results by one test) in UTF-8.

// The value cut to `bufferChars` - 1 UTF-16 units, as a buffer of `bufferChars` characters
// would hold it; the default is cut the same way.
std::string ReadIniString(std::string_view path, std::string_view section, std::string_view key,
                          std::string_view defaultValue, size_t bufferChars);

// The value's leading number as the system converts it (blanks and a sign allowed, "0x",
// "0o" or "0b" choose the base, digits up to the first other character, wrapping to 32 bits;
// no digits give 0), or the default when the key is missing or its value empty.
int ReadIniInt(std::string_view path, std::string_view section, std::string_view key,
               int defaultValue);

}  // namespace tv::platform
