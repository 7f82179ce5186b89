#include "tv/platform/ini_file.h"

#include <windows.h>

#include <vector>

#include "wide_text_win.h"

namespace tv::platform {

std::string ReadIniString(std::string_view path, std::string_view section, std::string_view key,
                          std::string_view defaultValue, size_t bufferChars) {
    if (bufferChars == 0) {
        return std::string();
    }
    std::vector<wchar_t> buffer(bufferChars);
    const DWORD length = ::GetPrivateProfileStringW(
        win::Wide(section).c_str(), win::Wide(key).c_str(), win::Wide(defaultValue).c_str(),
        buffer.data(), DWORD(bufferChars), win::Wide(path).c_str());
    return win::Narrow(std::wstring_view(buffer.data(), length));
}

int ReadIniInt(std::string_view path, std::string_view section, std::string_view key,
               int defaultValue) {
    return int(::GetPrivateProfileIntW(win::Wide(section).c_str(), win::Wide(key).c_str(),
                                       defaultValue, win::Wide(path).c_str()));
}

}  // namespace tv::platform
