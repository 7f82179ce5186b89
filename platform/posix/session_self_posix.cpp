#include "tv/platform/session_self.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace tv::platform {

// A process of the simulated machine learns its session from TV_SESSION, set by whoever
// started it in that session; without it the process is a service in session 0.
uint32_t CurrentSessionId() {
    const char* text = std::getenv("TV_SESSION");
    uint32_t session = 0;
    if (text != nullptr) {
        std::from_chars(text, text + std::strlen(text), session);
    }
    return session;
}

}  // namespace tv::platform
