#pragma once

// Test-only overrides of a program's waits: "name=value,name=value,..." with unsigned decimal
// values.

#include <cstdint>
#include <functional>
#include <string_view>

namespace tv {

// Stores each value where `field` points for its name. False when the text is malformed or
// names something `field` does not know (null); values stored before that stay stored, so the
// caller applies the list to a copy.
bool ApplyTimingList(std::string_view text,
                     const std::function<uint32_t*(std::string_view name)>& field);

}  // namespace tv
