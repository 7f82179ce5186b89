#include "pinrelay/key_in.h"

#include "tv/platform/keyboard_input.h"

namespace tv::pinrelay {

// Builds the key-in strokes: a down and an up for each character, then Enter down and up, which is
// why 2n+2 strokes are reserved. For example, "12" gives six strokes.
std::vector<KeyStroke> KeyInStrokes(std::string_view text) {
    std::vector<KeyStroke> strokes;
    strokes.reserve(2 * text.size() + 2);
    for (char c : text) {
        const uint8_t key = c == '-' ? platform::kVkSubtract : uint8_t(c);
        strokes.push_back({key, false, kKeyPaceMs});
        strokes.push_back({key, true, kKeyPaceMs});
    }
    strokes.push_back({platform::kVkReturn, false, kKeyPaceMs});
    strokes.push_back({platform::kVkReturn, true, 0});
    return strokes;
}

}  // namespace tv::pinrelay
