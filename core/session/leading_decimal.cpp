/*
 * Parses a leading decimal the way the C library does, keeping sign and magnitude apart so that
 * each caller chooses how to narrow it: cut to 16 bits or clamped to 32 bits.
 */
#include "core/session/leading_decimal.h"

#include <limits>

namespace tv {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

LeadingDecimal ReadLeadingDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    LeadingDecimal number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        number.negative = text[i] == '-';
        ++i;
    }
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const uint64_t digit = uint64_t(text[i] - '0');
        // The test is true exactly when magnitude * 10 + digit would pass UINT64_MAX; the value
        // then sticks at the maximum while the remaining digits are still consumed.
        number.magnitude =
            number.magnitude > (kMax - digit) / 10 ? kMax : number.magnitude * 10 + digit;
    }
    return number;
}

int16_t LeadingDecimalAs16(std::string_view text) {
    const LeadingDecimal number = ReadLeadingDecimal(text);
    const uint16_t low = uint16_t(number.magnitude);
    // The sign is applied modulo 2^16: "-70000" keeps 4464 and negates it to 61072, which reads as
    // -4464.
    return int16_t(number.negative ? uint16_t(0u - low) : low);
}

int32_t LeadingDecimalClamped32(std::string_view text) {
    const LeadingDecimal number = ReadLeadingDecimal(text);
    constexpr uint64_t kMaxPositive = 2147483647u;
    if (number.negative) {
        // kMaxPositive + 1 is allowed so that "-2147483648" converts exactly.
        return number.magnitude > kMaxPositive + 1 ? std::numeric_limits<int32_t>::min()
                                                   : int32_t(-int64_t(number.magnitude));
    }
    return number.magnitude > kMaxPositive ? int32_t(kMaxPositive) : int32_t(number.magnitude);
}

}  // namespace tv
