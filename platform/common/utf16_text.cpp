/*
 * Converts between UTF-8 and UTF-16 one code point at a time. The decoder steps one byte past each
 * malformed sequence and yields U+FFFD, and the encoder writes the shortest form. ToUtf16,
 * Utf16Length and Utf16Prefix all walk the text through that decoder, so they agree that a code
 * point from U+10000 takes two units and every other one, replacements included, takes one. ToUtf8
 * pairs surrogates itself and replaces any unpaired one.
 */
#include "utf16_text.h"

namespace tv::platform::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at `pos` and moves past it; malformed input yields U+FFFD for one byte.
char32_t NextCodePoint(std::string_view s, size_t& pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    size_t extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        ++pos;
        return kReplacement;
    }
    // The continuation bytes run up to pos + extra, which must lie inside the text. A sequence cut
    // off by the end of the text counts as malformed.
    if (pos + extra >= s.size()) {
        ++pos;
        return kReplacement;
    }
    for (size_t i = 1; i <= extra; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the byte after it is decoded again as a possible
            // lead.
            ++pos;
            return kReplacement;
        }
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    // Rejects overlong forms by the smallest value each length may carry: E0 80 80 decodes to 0,
    // which is below 0x800. Values past U+10FFFF and surrogate values are rejected as well.
    const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += extra + 1;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::u16string ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) {
        char32_t cp = NextCodePoint(utf8, pos);
        if (cp >= 0x10000) {
            // For example, U+1F600 minus 0x10000 is 0xF600. The high unit is 0xD800 + 0x3D =
            // 0xD83D, and the low unit is 0xDC00 + 0x200 = 0xDE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

std::string ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t unit = utf16[i];
        // Only a high surrogate followed directly by a low one forms a pair: 0xD83D 0xDE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

size_t Utf16Length(std::string_view utf8) {
    size_t units = 0;
    for (size_t pos = 0; pos < utf8.size();) {
        units += NextCodePoint(utf8, pos) >= 0x10000 ? 2 : 1;
    }
    return units;
}

std::string_view Utf16Prefix(std::string_view utf8, size_t units) {
    size_t pos = 0;
    size_t used = 0;
    while (pos < utf8.size()) {
        size_t next = pos;
        size_t width = NextCodePoint(utf8, next) >= 0x10000 ? 2 : 1;
        // Stops before a character that would cross the limit. With units 2 and the text "a" then
        // U+1F600, "a" uses 1, the emoji would bring the total to 3, and the prefix is "a".
        if (used + width > units) {
            break;
        }
        used += width;
        pos = next;
    }
    return utf8.substr(0, pos);
}

}  // namespace tv::platform::text
