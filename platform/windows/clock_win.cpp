#include "tv/platform/clock.h"

#include <windows.h>

#include <ctime>

namespace tv::platform {

uint32_t TickCount() {
    return ::GetTickCount();
}

int64_t UnixTimeSeconds() {
    return int64_t(std::time(nullptr));
}

void SleepMs(uint32_t ms) {
    ::Sleep(ms);
}

}  // namespace tv::platform
