#include "keyfill/jis_character_map.h"

#include <array>
#include <string_view>

namespace tv {
namespace {

// The keys shared by both rows: 0..9 and the eleven sign keys.
constexpr std::array<uint8_t, 21> kRowKeys = {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36,
                                              0x37, 0x38, 0x39, 0xBD, 0xDE, 0xDC, 0xC0,
                                              0xDB, 0xBB, 0xBA, 0xDD, 0xBC, 0xBE, 0xBF};
// Character n takes key n.
constexpr std::string_view kUnshiftedRow = "0123456789-^\\@[;:],./";
// Character n takes key n + 1: the shifted "0" key types nothing on this layout.
constexpr std::string_view kShiftedRow = "!\"#$%&'()=~|`{+*}<>?";

}  // namespace

std::optional<JisKey> LookUpJisKey(uint8_t character) {
    if (character >= 'a' && character <= 'z') {
        return JisKey{uint8_t(character - 'a' + 'A'), false};
    }
    if (character >= 'A' && character <= 'Z') {
        return JisKey{character, true};
    }
    if (const auto n = kUnshiftedRow.find(char(character)); n != std::string_view::npos) {
        return JisKey{kRowKeys[n], false};
    }
    if (const auto n = kShiftedRow.find(char(character)); n != std::string_view::npos) {
        return JisKey{kRowKeys[n + 1], true};
    }
    return std::nullopt;
}

}  // namespace tv
