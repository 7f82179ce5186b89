/*
 * Converts between UTF-8 and UTF-16 with the system code page functions. Each direction calls the
 * function twice: once to size the result, then to fill it.
 */
#include "wide_text_win.h"

#include <windows.h>

namespace tv::platform::win {

std::wstring Utf8ToWide(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    // If the sizing call fails it returns 0, and the result stays empty. The second call then only
    // measures and writes nothing.
    std::wstring wide(size_t(length > 0 ? length : 0), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string WideToUtf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                       nullptr, nullptr);
    // Same as above: a failed sizing call leaves an empty string.
    std::string narrow(size_t(length > 0 ? length : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), narrow.data(), length, nullptr,
                          nullptr);
    return narrow;
}

}  // namespace tv::platform::win
