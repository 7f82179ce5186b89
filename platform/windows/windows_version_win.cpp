/*
 * Tells whether the running system is Windows 8 or later, by letting the system compare its
 * version with a given minimum.
 */
#include "tv/platform/windows_version.h"

#include <windows.h>

namespace tv::platform {

bool IsWindows8OrLater() {
    OSVERSIONINFOEXW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    // 6.2 is the version number of Windows 8.
    version.dwMajorVersion = 6;
    version.dwMinorVersion = 2;
    version.wServicePackMajor = 0;
    ULONGLONG conditions = 0;
    // Each field gets a greater-or-equal test. VerifyVersionInfoW then checks the fields named in
    // the type mask together, with no service pack required.
    conditions = ::VerSetConditionMask(conditions, VER_MAJORVERSION, VER_GREATER_EQUAL);
    conditions = ::VerSetConditionMask(conditions, VER_MINORVERSION, VER_GREATER_EQUAL);
    conditions = ::VerSetConditionMask(conditions, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return ::VerifyVersionInfoW(&version,
                                VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR,
                                conditions) != FALSE;
}

}  // namespace tv::platform
