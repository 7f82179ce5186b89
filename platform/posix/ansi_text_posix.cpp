/*
 * Converts nothing: the ANSI bytes come back unchanged as the UTF-8 result.
 */
#include "tv/platform/ansi_text.h"

namespace tv::platform {

std::string AnsiToUtf8(std::string_view ansi) {
    return std::string(ansi);
}

}  // namespace tv::platform
