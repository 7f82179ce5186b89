#pragma once
// The waits of a typing job.

#include <cstdint>

namespace tv {

constexpr uint32_t kTypingStartDelayMs = 5000;  // time to click into the target field
constexpr uint32_t kTypingPreparePauseMs = 500;
constexpr uint32_t kCapsLockPauseMs = 250;
constexpr uint32_t kKeyPaceMs = 25;         // after each key down and each key up
constexpr uint32_t kMacroWaitUnitMs = 500;  // one macro wait, or one step of its count

}  // namespace tv
