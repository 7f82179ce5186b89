#include "core/config/timing_list.h"

#include <charconv>

namespace tv {

bool ApplyTimingList(std::string_view text,
                     const std::function<uint32_t*(std::string_view name)>& field) {
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const size_t equals = item.find('=');
        if (equals == std::string_view::npos) {
            return false;
        }
        uint32_t* target = field(item.substr(0, equals));
        const std::string_view number = item.substr(equals + 1);
        uint32_t value = 0;
        auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (target == nullptr || number.empty() || error != std::errc() ||
            end != number.data() + number.size()) {
            return false;
        }
        *target = value;
    }
    return true;
}

}  // namespace tv
