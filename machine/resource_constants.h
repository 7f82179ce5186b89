#pragma once

// The Win32 names that the programs' resource scripts use, with their values.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace tv::machine::rc {

const std::map<std::string, int64_t, std::less<>>& Win32Constants();

}  // namespace tv::machine::rc
