#pragma once

namespace tv::platform {

// Windows 8 or later: version 6.2 or higher with service pack 0 or higher. Asked anew at every
// call (the simulated machine reads its property `windows_version`, "6.1", "10.0", ...;
// "10.0" when it is not set). A fresh Wine 8 prefix reports 6.1, so under Wine this is false.
bool IsWindows8OrLater();

}  // namespace tv::platform
