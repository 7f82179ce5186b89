#pragma once

// HKEY_LOCAL_MACHINE of the simulated machine: a folder per key segment (lower-cased) under
// $TV_MACHINE/registry/HKLM, a file per value (name lower-cased) holding "REG_SZ\n<text>" or
// "REG_QWORD\n<decimal>".

#include <optional>
#include <string>
#include <string_view>

namespace tv::tvmachine {

// The folder of a key path such as "Software\Microsoft\..." (an "HKLM\" or
// "HKEY_LOCAL_MACHINE\" prefix is allowed); nothing for a path with empty, "." or ".."
// segments or a slash, so no key reaches outside the registry folder.
std::optional<std::string> KeyFolder(std::string_view key);

// The file of a value of that key; nothing for an unusable key or value name.
std::optional<std::string> ValueFile(std::string_view key, std::string_view value);

// Makes the key's folder and its parents.
bool CreateKey(std::string_view key);

}  // namespace tv::tvmachine
