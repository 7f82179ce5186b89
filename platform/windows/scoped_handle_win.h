#pragma once

// One owner for every kind of Win32 handle inside the Windows backend: it releases its handle
// once, with the function of the handle's kind, on every path, and can be moved but not copied.

#include <windows.h>

#include <wtsapi32.h>

#include <utility>

namespace tv::platform::win {

// A handle kind names its type, its "none" value and the call that releases one.
template <typename Kind>
class ScopedHandle {
  public:
    using Handle = typename Kind::Handle;

    ScopedHandle() = default;
    explicit ScopedHandle(Handle handle) : handle_(handle) {}
    ~ScopedHandle() { reset(); }
    ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    Handle get() const { return handle_; }
    // For calls that return the handle through an out-parameter.
    Handle* receive() {
        reset();
        return &handle_;
    }
    Handle release() { return std::exchange(handle_, Kind::None()); }
    explicit operator bool() const { return Kind::IsValid(handle_); }
    void reset(Handle handle = Kind::None()) {
        if (Kind::IsValid(handle_)) {
            Kind::Release(handle_);
        }
        handle_ = handle;
    }

  private:
    Handle handle_ = Kind::None();
};

// Kinds whose "none" is null.
template <typename H>
struct NullIsNone {
    using Handle = H;
    static Handle None() { return nullptr; }
    static bool IsValid(Handle handle) { return handle != nullptr; }
};

// Kernel objects: files and mailslots fail with INVALID_HANDLE_VALUE, the rest with null.
struct KernelObjectKind : NullIsNone<HANDLE> {
    static bool IsValid(HANDLE handle) {
        return handle != nullptr && handle != INVALID_HANDLE_VALUE;
    }
    static void Release(HANDLE handle) { ::CloseHandle(handle); }
};

struct RegistryKeyKind : NullIsNone<HKEY> {
    static void Release(HKEY key) { ::RegCloseKey(key); }
};

struct EventSourceKind : NullIsNone<HANDLE> {
    static void Release(HANDLE source) { ::DeregisterEventSource(source); }
};

struct ChangeNotificationKind : NullIsNone<HANDLE> {
    static bool IsValid(HANDLE handle) {
        return handle != nullptr && handle != INVALID_HANDLE_VALUE;
    }
    static void Release(HANDLE handle) { ::FindCloseChangeNotification(handle); }
};

struct ServiceControlKind : NullIsNone<SC_HANDLE> {
    static void Release(SC_HANDLE handle) { ::CloseServiceHandle(handle); }
};

struct MenuKind : NullIsNone<HMENU> {
    static void Release(HMENU menu) { ::DestroyMenu(menu); }
};

struct IconKind : NullIsNone<HICON> {
    static void Release(HICON icon) { ::DestroyIcon(icon); }
};

struct ModuleKind : NullIsNone<HMODULE> {
    static void Release(HMODULE module) { ::FreeLibrary(module); }
};

struct WtsChannelKind : NullIsNone<HANDLE> {
    static void Release(HANDLE channel) { ::WTSVirtualChannelClose(channel); }
};

template <typename T>
struct WtsMemoryKind : NullIsNone<T*> {
    static void Release(T* memory) { ::WTSFreeMemory(memory); }
};

template <typename T>
struct LocalMemoryKind : NullIsNone<T*> {
    static void Release(T* memory) { ::LocalFree(memory); }
};

using OwnedHandle = ScopedHandle<KernelObjectKind>;
using RegistryKeyHandle = ScopedHandle<RegistryKeyKind>;
using EventSourceHandle = ScopedHandle<EventSourceKind>;
using ChangeNotificationHandle = ScopedHandle<ChangeNotificationKind>;
using ServiceControlHandle = ScopedHandle<ServiceControlKind>;
using MenuHandle = ScopedHandle<MenuKind>;
using IconHandle = ScopedHandle<IconKind>;
using ModuleHandle = ScopedHandle<ModuleKind>;
using WtsChannelHandle = ScopedHandle<WtsChannelKind>;
// A buffer that a WTS query allocated.
template <typename T>
using WtsBuffer = ScopedHandle<WtsMemoryKind<T>>;
// A buffer that a call allocated with LocalAlloc for its caller.
template <typename T>
using LocalBuffer = ScopedHandle<LocalMemoryKind<T>>;

}  // namespace tv::platform::win
