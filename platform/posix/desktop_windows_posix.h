#pragma once

// The windows of this process on the simulated machine's desktop (dialog_posix.cpp), as the
// tray icon and popup menu reach them. Internal to the posix backend.

#include <cstdint>
#include <vector>

#include "machine/desktop.h"

namespace tv::platform::posix {

// True when `window` is a live window of this process.
bool IsOwnWindow(uintptr_t window);

// Records the popup menu that `window` tracks (replacing an earlier one); false when the window
// is not this process's.
bool SetTrackedMenu(uintptr_t window, std::vector<machine::MenuItemRecord> items);

}  // namespace tv::platform::posix
