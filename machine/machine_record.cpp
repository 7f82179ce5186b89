/*
 * Converts between the name=value line form and a sorted map, and reads unsigned numbers from its
 * fields.
 */
#include "machine/machine_record.h"

#include <charconv>

namespace tv::machine {

MachineRecord ParseRecord(std::string_view text) {
    MachineRecord record;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Splits at the first '=', so "a=b=c" gives a with "b=c"; lines without '=' are dropped,
        // and a repeated name keeps its last value.
        size_t equals = line.find('=');
        if (equals != std::string_view::npos) {
            record[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
        }
    }
    return record;
}

std::string FormatRecord(const MachineRecord& record) {
    std::string text;
    for (const auto& [name, value] : record) {
        // Fields come out in the map's name order, whatever order they were set in.
        text += name + "=" + value + "\n";
    }
    return text;
}

uint32_t RecordNumber(const MachineRecord& record, std::string_view field, uint32_t fallback) {
    auto found = record.find(field);
    if (found == record.end()) {
        return fallback;
    }
    const std::string& text = found->second;
    uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Signs, blanks, trailing text and values above 4294967295 all give the fallback: "42" is 42,
    // but "42x" and "-1" are not numbers.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return fallback;
    }
    return value;
}

}  // namespace tv::machine
