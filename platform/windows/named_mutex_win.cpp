#include "tv/platform/named_mutex.h"

#include <windows.h>

#include "scoped_handle_win.h"
#include "wide_text_win.h"

namespace tv::platform {

struct NamedMutex::Handle {
    explicit Handle(HANDLE opened) : mutex(opened) {}

    win::OwnedHandle mutex;
};

NamedMutex::NamedMutex(std::unique_ptr<Handle> handle, bool alreadyExisted)
    : handle_(std::move(handle)), alreadyExisted_(alreadyExisted) {}
NamedMutex::NamedMutex(NamedMutex&&) noexcept = default;
NamedMutex& NamedMutex::operator=(NamedMutex&&) noexcept = default;
NamedMutex::~NamedMutex() = default;

std::optional<NamedMutex> NamedMutex::Create(std::string_view name) {
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, win::Wide(name).c_str());
    const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    if (mutex == nullptr) {
        return std::nullopt;
    }
    return NamedMutex(std::make_unique<Handle>(mutex), existed);
}

std::optional<NamedMutex> NamedMutex::Open(std::string_view name) {
    HANDLE mutex = ::OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, win::Wide(name).c_str());
    if (mutex == nullptr) {
        return std::nullopt;
    }
    return NamedMutex(std::make_unique<Handle>(mutex), true);
}

MutexWait NamedMutex::Wait(uint32_t timeoutMs) {
    switch (::WaitForSingleObject(handle_->mutex.get(), timeoutMs)) {
        case WAIT_OBJECT_0:
        case WAIT_ABANDONED:
            return MutexWait::Owned;
        case WAIT_TIMEOUT:
            return MutexWait::TimedOut;
        default:
            return MutexWait::Failed;
    }
}

bool NamedMutex::Release() {
    return ::ReleaseMutex(handle_->mutex.get()) != FALSE;
}

}  // namespace tv::platform
