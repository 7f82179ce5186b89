/*
 * Decodes standard base64 text into bytes, skipping blanks and line breaks and rejecting any
 * malformed input as a whole.
 */
#include "tv/platform/base64.h"

namespace tv::platform {
namespace {

// The 6-bit value of a character of the standard alphabet; -1 for any other character, which makes
// the decode fail.
int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

bool IsSkipped(char c) {
    return c == '\n' || c == '\r' || c == ' ' || c == '\t';
}

}  // namespace

// Sextets are shifted into `group`, and every fourth one flushes three bytes and resets it, so the
// group never holds more than 24 bits.
std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text) {
    std::vector<uint8_t> bytes;
    uint32_t group = 0;
    int filled = 0;
    int padding = 0;
    for (char c : text) {
        if (IsSkipped(c)) {
            continue;
        }
        if (c == '=') {
            // Padding only closes a group that holds at least two characters.
            if (filled + padding < 2 || filled + padding >= 4) {
                return std::nullopt;
            }
            ++padding;
            // A padding sextet counts as zero but still shifts the group so that its bytes line
            // up. For example, "QQ==" gives 16 and 16, two shifts follow, and group >> 16 is 0x41.
            group <<= 6;
            if (filled + padding == 4) {
                bytes.push_back(uint8_t(group >> 16));
                if (filled == 3) {
                    bytes.push_back(uint8_t(group >> 8));
                }
            }
            continue;
        }
        const int sextet = SextetOf(c);
        if (sextet < 0 || padding > 0) {
            return std::nullopt;
        }
        group = (group << 6) | uint32_t(sextet);
        if (++filled == 4) {
            bytes.push_back(uint8_t(group >> 16));
            bytes.push_back(uint8_t(group >> 8));
            bytes.push_back(uint8_t(group));
            group = 0;
            filled = 0;
        }
    }
    // Rejects empty output, a partial group left without padding, and padding that did not
    // complete its group.
    if (bytes.empty() || (padding == 0 && filled != 0) || (padding > 0 && filled + padding != 4)) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace tv::platform
