#pragma once

// An exclusive flock on $TV_MACHINE/locks/NAME, held for the object's lifetime, for the
// machine's read-modify-write steps that several processes may run at once.

#include <string_view>

#include "machine/unique_fd.h"

namespace tv::machine {

class MachineLock {
  public:
    explicit MachineLock(std::string_view name);
    MachineLock(const MachineLock&) = delete;
    MachineLock& operator=(const MachineLock&) = delete;

    bool IsHeld() const { return fd_.valid(); }

  private:
    UniqueFd fd_;
};

}  // namespace tv::machine
