#pragma once

// The key-in: 5 seconds after the command, the code field's text goes out as key strokes to
// whatever window then has the focus, followed by Enter.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tv::pinrelay {

constexpr uint32_t kKeyInDelayMs = 5000;
constexpr uint32_t kKeyPaceMs = 25;

// The code field is read as single-byte text, at most 31 characters.
constexpr size_t kCodeFieldChars = 32;

struct KeyStroke {
    uint8_t virtualKey = 0;
    bool up = false;
    uint32_t pauseAfterMs = 0;
};

// Each character down and up, 25 ms after each event: '-' as the keypad minus, every other
// character as the virtual key of the same code (the code's line feed as 0x0A). Then Enter
// down, 25 ms, up, with no pause after it.
std::vector<KeyStroke> KeyInStrokes(std::string_view text);

}  // namespace tv::pinrelay
