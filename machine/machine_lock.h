#pragma once

// An exclusive flock on $TV_MACHINE/locks/NAME, held for the object's lifetime, for the
// machine's read-modify-write steps that several processes may run at once.

#include <string_view>

namespace tv::platform::posix {

class MachineLock {
  public:
    explicit MachineLock(std::string_view name);
    ~MachineLock();
    MachineLock(const MachineLock&) = delete;
    MachineLock& operator=(const MachineLock&) = delete;

    bool IsHeld() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace tv::platform::posix
