#include "tv/platform/boot_mode.h"

#include <windows.h>

namespace tv::platform {

uint32_t CleanBootMode() {
    return uint32_t(::GetSystemMetrics(SM_CLEANBOOT));
}

}  // namespace tv::platform
