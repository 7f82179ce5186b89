#include "tv/platform/ansi_text.h"

#include <windows.h>

#include "wide_text_win.h"

namespace tv::platform {

std::string AnsiToUtf8(std::string_view ansi) {
    if (ansi.empty()) {
        return {};
    }
    const int units =
        ::MultiByteToWideChar(CP_THREAD_ACP, 0, ansi.data(), int(ansi.size()), nullptr, 0);
    if (units <= 0) {
        return {};
    }
    std::wstring wide(size_t(units), L'\0');
    ::MultiByteToWideChar(CP_THREAD_ACP, 0, ansi.data(), int(ansi.size()), wide.data(), units);
    return win::Narrow(wide);
}

}  // namespace tv::platform
