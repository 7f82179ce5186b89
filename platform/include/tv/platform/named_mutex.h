#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "tv/platform/wait.h"

namespace tv::platform {

enum class MutexWait {
    Owned,     // the calling thread owns the mutex (also when its last owner ended without
               // releasing it: an abandoned mutex is owned like any other)
    TimedOut,  // another thread or process still owns it
    Failed,
};

// A named mutex shared by the processes of a session ("NAME" or "Local\NAME") or of the whole
// machine ("Global\NAME"). A thread owns it, may take it again (each wait needs a release),
// and a thread or process that ends while owning it releases it. The handle closes on
// destruction; closing does not release ownership (the owning thread's end does).
class NamedMutex {
  public:
    // Creates the mutex not owned, or opens it when it already exists (then AlreadyExisted()).
    // Nothing when neither is possible (bad name, no access).
    static std::optional<NamedMutex> Create(std::string_view name);
    // Opens an existing mutex; nothing when no process holds one of that name.
    static std::optional<NamedMutex> Open(std::string_view name);

    NamedMutex(NamedMutex&&) noexcept;
    NamedMutex& operator=(NamedMutex&&) noexcept;
    ~NamedMutex();

    bool AlreadyExisted() const { return alreadyExisted_; }

    MutexWait Wait(uint32_t timeoutMs = kWaitForever);
    // False when the calling thread does not own the mutex.
    bool Release();

  private:
    struct Handle;
    NamedMutex(std::unique_ptr<Handle> handle, bool alreadyExisted);

    std::unique_ptr<Handle> handle_;
    bool alreadyExisted_ = false;
};

// Owns a mutex for a scope: waits on construction, releases on destruction when the wait
// gave ownership.
class MutexLock {
  public:
    explicit MutexLock(NamedMutex& mutex, uint32_t timeoutMs = kWaitForever)
        : mutex_(mutex), result_(mutex.Wait(timeoutMs)) {}
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;
    ~MutexLock() {
        if (Owned()) {
            mutex_.Release();
        }
    }

    bool Owned() const { return result_ == MutexWait::Owned; }
    MutexWait Result() const { return result_; }

  private:
    NamedMutex& mutex_;
    MutexWait result_;
};

}  // namespace tv::platform
