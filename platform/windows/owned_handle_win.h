#pragma once

// Ownership of Win32 handles and WTS buffers inside the Windows backend.

#include <windows.h>

#include <wtsapi32.h>

namespace tv::platform::win {

class OwnedHandle {
  public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    ~OwnedHandle() { reset(); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    HANDLE get() const { return handle_; }
    HANDLE* receive() {
        reset();
        return &handle_;
    }
    explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    void reset() {
        if (*this) {
            ::CloseHandle(handle_);
        }
        handle_ = nullptr;
    }

  private:
    HANDLE handle_ = nullptr;
};

// A buffer that a WTS query allocated.
template <typename T>
class WtsBuffer {
  public:
    WtsBuffer() = default;
    ~WtsBuffer() {
        if (data_ != nullptr) {
            ::WTSFreeMemory(data_);
        }
    }
    WtsBuffer(const WtsBuffer&) = delete;
    WtsBuffer& operator=(const WtsBuffer&) = delete;

    T* get() const { return data_; }
    T** receive() { return &data_; }

  private:
    T* data_ = nullptr;
};

}  // namespace tv::platform::win
