#pragma once

// Waits for a child process within a bound: a child that has not ended by then is killed, and
// the wait says on stderr what did not happen.

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

namespace tv::test {

// The child's wait status, or nothing when it did not end within `bound` (or cannot be waited).
inline std::optional<int> WaitChildWithin(
    pid_t child, const std::string& what,
    std::chrono::milliseconds bound = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    for (;;) {
        const pid_t got = ::waitpid(child, &status, WNOHANG);
        if (got == child) {
            return status;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::fprintf(stderr, "FAIL: waited %lld ms for %s, in vain; the child is killed\n",
                 static_cast<long long>(bound.count()), what.c_str());
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return std::nullopt;
}

}  // namespace tv::test
