#pragma once

// The desktop's window handle. On Windows it is the HWND itself (the same opaque struct pointer
// that <windows.h> declares in its strict form), so the Win32 shells pass their handles through
// unchanged; on the simulated machine it carries the number of a window of the session's
// desktop. A null handle means no window (no owner).

#include <cstdint>

struct HWND__;

namespace tv::platform {

using WindowHandle = ::HWND__*;

inline WindowHandle WindowFromNumber(uintptr_t number) {
    return reinterpret_cast<WindowHandle>(number);
}

inline uintptr_t WindowNumber(WindowHandle window) {
    return reinterpret_cast<uintptr_t>(window);
}

}  // namespace tv::platform
