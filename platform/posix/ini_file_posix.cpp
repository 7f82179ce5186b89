#include "tv/platform/ini_file.h"

#include <cstdint>
#include <optional>

#include "../common/utf16_text.h"
#include "base/ascii_text.h"
#include "machine/machine.h"

namespace tv::platform {
namespace {

// The private-profile rules as Windows applies them to an ANSI file, here on UTF-8 text:
// - "[name]" starts a section (the name between "[" and the last "]", blanks dropped);
// - "key=value" is an entry (first "=" splits; blanks around key and value dropped), a line
//   without "=" is a key without a value, which reads as missing;
// - only the first section of a name counts, and in it the first entry of a key;
// - no comment syntax: ";key=value" is the key ";key".

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// The entry's value with matching quotes removed; nothing when the file, the section, the key
// or its value is missing.
std::optional<std::string> FindValue(std::string_view path, std::string_view section,
                                     std::string_view key) {
    section = Trim(section);
    key = Trim(key);
    if (section.empty() || key.empty()) {
        return std::nullopt;
    }
    auto content = machine::ReadMachineFile(std::string(path));
    if (!content) {
        return std::nullopt;
    }
    std::string_view rest(*content);
    if (rest.starts_with("\xEF\xBB\xBF")) {
        rest.remove_prefix(3);
    }
    enum { Before, Inside, After } state = Before;
    while (!rest.empty() && state != After) {
        const size_t end = rest.find('\n');
        const std::string_view line = Trim(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const size_t close = line.rfind(']');
        if (line.starts_with('[') && close != std::string_view::npos) {
            const bool match = EqualIgnoringCase(Trim(line.substr(1, close - 1)), section);
            state = match ? Inside : (state == Inside ? After : state);
            continue;
        }
        if (state != Inside || line.empty()) {
            continue;
        }
        const size_t equals = line.find('=');
        if (!EqualIgnoringCase(Trim(line.substr(0, equals)), key)) {
            continue;
        }
        if (equals == std::string_view::npos) {
            return std::nullopt;
        }
        std::string_view value = Trim(line.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(value);
    }
    return std::nullopt;
}

// As the system converts the text: optional sign, then "0x", "0o" or "0b" choose the base,
// digits run to the first other character, and the number wraps to 32 bits.
int ConvertNumber(std::string_view text) {
    while (!text.empty() && uint8_t(text.front()) <= ' ') {
        text.remove_prefix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() >= 2 && text[0] == '0' &&
        (text[1] == 'x' || text[1] == 'o' || text[1] == 'b')) {
        base = text[1] == 'x' ? 16 : (text[1] == 'o' ? 8 : 2);
        text.remove_prefix(2);
    }
    uint32_t value = 0;
    for (char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0 || digit >= base) {
            break;
        }
        value = value * uint32_t(base) + uint32_t(digit);
    }
    return int(negative ? 0u - value : value);
}

}  // namespace

std::string ReadIniString(std::string_view path, std::string_view section, std::string_view key,
                          std::string_view defaultValue, size_t bufferChars) {
    if (bufferChars == 0) {
        return std::string();
    }
    auto value = FindValue(path, section, key);
    if (!value) {
        // The system drops trailing blanks of the default.
        while (!defaultValue.empty() && IsBlank(defaultValue.back())) {
            defaultValue.remove_suffix(1);
        }
        value = std::string(defaultValue);
    }
    return std::string(text::Utf16Prefix(*value, bufferChars - 1));
}

int ReadIniInt(std::string_view path, std::string_view section, std::string_view key,
               int defaultValue) {
    auto value = FindValue(path, section, key);
    if (!value || value->empty()) {
        return defaultValue;
    }
    return ConvertNumber(*value);
}

}  // namespace tv::platform
