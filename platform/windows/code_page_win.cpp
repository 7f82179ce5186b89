#include "tv/platform/code_page.h"

#include <windows.h>

#include <vector>

namespace tv::platform {

std::u16string ShiftJisToUtf16(std::string_view bytes, size_t maxUnits) {
    if (bytes.empty() || maxUnits == 0) {
        return {};
    }
    std::vector<wchar_t> units(maxUnits);
    const int n = ::MultiByteToWideChar(932, 0, bytes.data(), int(bytes.size()), units.data(),
                                        int(units.size()));
    if (n <= 0) {
        return {};
    }
    return std::u16string(units.begin(), units.begin() + n);
}

}  // namespace tv::platform
