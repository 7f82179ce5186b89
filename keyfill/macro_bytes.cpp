/*
 * Byte helpers of the macro language: parsing two hexadecimal digits and flagging Shift-JIS lead
 * bytes by their high bit.
 */
#include "keyfill/macro_bytes.h"

#include "base/ascii_text.h"

namespace tv {

int ParseHexPair(std::string_view text, int& value) {
    if (text.size() != 2) {
        return -1;
    }
    const int high = HexDigitValue(text[0]);
    const int low = HexDigitValue(text[1]);
    if (high < 0 || low < 0) {
        return -1;
    }
    // "1F" gives 1 * 16 + 15 = 31.
    value = high * 16 + low;
    return 0;
}

int IsLeadByte(uint8_t byte) {
    return byte > 0x7F ? 1 : 0;
}

}  // namespace tv
