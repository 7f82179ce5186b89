#pragma once
// Typing ports that record what the engine does, in a compact form: a key press with its
// pacing is "K" (hex virtual key) or "+K" (with its own Shift); everything else is one entry.

#include <string>
#include <vector>

#include "keyfill/typing_engine.h"

namespace tv::test {

struct TypingRecorder {
    std::vector<std::string> events;
    int passwordField = 0;
    int capital = 0;
    // The program's stop request comes with this event; none when empty.
    std::string stopAfter;

    TypingPorts Ports();
    // The events with each paced key press folded into one entry.
    std::vector<std::string> Folded() const;
};

}  // namespace tv::test
