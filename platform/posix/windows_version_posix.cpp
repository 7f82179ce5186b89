#include "tv/platform/windows_version.h"

#include <charconv>

#include "machine/machine.h"

namespace tv::platform {

// The machine property `windows_version` holds "major.minor" (a build number may follow); a
// machine without it, or with an unreadable one, is a current Windows, 10.0.
bool IsWindows8OrLater() {
    unsigned major = 10;
    unsigned minor = 0;
    if (auto text = machine::MachineProperty("windows_version")) {
        const char* begin = text->data();
        const char* end = begin + text->size();
        unsigned readMajor = 0;
        unsigned readMinor = 0;
        auto majorEnd = std::from_chars(begin, end, readMajor);
        if (majorEnd.ec == std::errc() && majorEnd.ptr < end && *majorEnd.ptr == '.') {
            auto minorEnd = std::from_chars(majorEnd.ptr + 1, end, readMinor);
            if (minorEnd.ec == std::errc()) {
                major = readMajor;
                minor = readMinor;
            }
        }
    }
    return major > 6 || (major == 6 && minor >= 2);
}

}  // namespace tv::platform
