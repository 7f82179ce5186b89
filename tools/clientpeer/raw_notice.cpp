/*
 * Takes the first space-separated word after "notice " as hex, then reads the remaining words as
 * options in any order. Unknown options, bad hex or a bad number reject the whole text.
 */
#include "raw_notice.h"

#include <charconv>

#include "tv/platform/installation_settings.h"

namespace tv::peer {

std::optional<RawNotice> ParseRawNotice(std::string_view text) {
    constexpr std::string_view kVerb = "notice ";
    constexpr std::string_view kLength = "length=";
    if (!text.starts_with(kVerb)) {
        return std::nullopt;
    }
    text.remove_prefix(kVerb.size());
    // With no blank, substr takes the rest and no options follow.
    const size_t blank = text.find(' ');
    auto plaintext = platform::ParseSettingBytes(text.substr(0, blank));
    if (!plaintext) {
        return std::nullopt;
    }
    RawNotice notice{std::move(*plaintext), {}, false};
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    // A repeated length uses the last one. A double blank yields an empty option, which fails the
    // length prefix and rejects the text.
    while (!text.empty()) {
        const size_t next = text.find(' ');
        const std::string_view option = text.substr(0, next);
        text = next == std::string_view::npos ? std::string_view() : text.substr(next + 1);
        if (option == "wrong-key") {
            notice.form.wrongKey = true;
            continue;
        }
        if (option == "unsealed") {
            notice.unsealed = true;
            continue;
        }
        if (!option.starts_with(kLength)) {
            return std::nullopt;
        }
        const std::string_view number = option.substr(kLength.size());
        int32_t length = 0;
        auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), length);
        // Signed from_chars accepts a leading minus but not a plus: "length=-1" gives -1, while
        // "length=+1" is rejected.
        if (number.empty() || error != std::errc() || end != number.data() + number.size()) {
            return std::nullopt;
        }
        notice.form.length = length;
    }
    return notice;
}

}  // namespace tv::peer
