#pragma once

// The decimal number at the start of a text as the C runtime reads one (atoi, strtol): blanks
// first, then an optional sign, then digits up to the first non-digit; no digits give 0.

#include <cstdint>
#include <string_view>

namespace tv {

struct LeadingDecimal {
    bool negative = false;
    uint64_t magnitude = 0;  // held at UINT64_MAX once it would pass it
};

LeadingDecimal ReadLeadingDecimal(std::string_view text);

// Cut to 16 bits as a 16-bit signed value (70000 gives 4464).
int16_t LeadingDecimalAs16(std::string_view text);

// Held within the 32-bit signed range (above 2147483647 gives 2147483647), as strtol does.
int32_t LeadingDecimalClamped32(std::string_view text);

}  // namespace tv
