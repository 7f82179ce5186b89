#include "tv/platform/code_page.h"

#include "utf16_text.h"

namespace tv::platform {

std::string ShiftJisToUtf8(std::string_view bytes) {
    // A byte never gives more than one unit.
    return text::ToUtf8(ShiftJisToUtf16(bytes, bytes.size()));
}

}  // namespace tv::platform
