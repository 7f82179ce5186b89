/*
 * Opens a Remote Desktop virtual channel of the current session and does timed reads and writes on
 * it through a handle that ChannelFile owns. OpenVirtualChannel reports the step at which opening
 * failed. WriteChannel and ReadChannel both go through Overlapped, which starts one overlapped
 * call and waits for it with a timeout, cancelling it if it is still pending. CancelChannelIo lets
 * another thread end such a wait early.
 */
#include "tv/platform/virtual_channel.h"

#include <windows.h>
#include <wtsapi32.h>

#include <string>

#include "scoped_handle_win.h"

namespace tv::platform {
namespace {

// WTS_CHANNEL_OPTION_DYNAMIC: a dynamic channel of default priority.
constexpr DWORD kChannelOptionDynamic = 0x00000001;

// A failed call that set no error code still has to read as a failure.
uint32_t LastError() {
    DWORD error = ::GetLastError();
    return error != 0 ? error : ERROR_GEN_FAILURE;
}

// Runs one overlapped operation that `start` begins. An operation still pending when the wait
// ends is cancelled and waited for, so it never outlives the caller's buffer or `overlapped`.
template <typename Start>
ChannelIoResult Overlapped(ChannelFile& file, uint32_t timeoutMs, Start start) {
    if (!file.isOpen()) {
        return {ChannelIoOutcome::NotStarted, 0};
    }
    // A manual-reset event for this one operation. It is declared before `overlapped`, so it
    // outlives the operation on every return path.
    const win::OwnedHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) {
        return {ChannelIoOutcome::NotStarted, 0};
    }
    HANDLE handle = reinterpret_cast<HANDLE>(file.native());
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.get();
    DWORD bytes = 0;
    // True means the operation finished at once and `bytes` already holds the count.
    if (start(handle, &bytes, &overlapped)) {
        return {ChannelIoOutcome::Done, bytes};
    }
    if (::GetLastError() != ERROR_IO_PENDING) {
        return {ChannelIoOutcome::NotStarted, 0};
    }
    DWORD waited = ::WaitForSingleObject(event.get(), timeoutMs);
    // A finished operation is read without waiting. A failure here includes an operation ended by
    // CancelChannelIo.
    if (waited == WAIT_OBJECT_0) {
        if (::GetOverlappedResult(handle, &overlapped, &bytes, FALSE)) {
            return {ChannelIoOutcome::Done, bytes};
        }
        return {ChannelIoOutcome::Failed, 0};
    }
    ::CancelIoEx(handle, &overlapped);
    if (::GetOverlappedResult(handle, &overlapped, &bytes, TRUE)) {
        // It completed before the cancel could reach it.
        return {ChannelIoOutcome::Done, bytes};
    }
    return {waited == WAIT_TIMEOUT ? ChannelIoOutcome::TimedOut : ChannelIoOutcome::WaitFailed, 0};
}

}  // namespace

// Closing twice is harmless, because the handle is reset to kClosed after the first close.
void ChannelFile::close() {
    if (handle_ != kClosed) {
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
        handle_ = kClosed;
    }
}

ChannelOpenResult OpenVirtualChannel(const char* name, ChannelKind kind, ChannelFile& file) {
    // The API takes a non-const char pointer, so the name is copied into a string it may use.
    std::string channelName(name);
    const win::WtsChannelHandle channel(
        ::WTSVirtualChannelOpenEx(WTS_CURRENT_SESSION, channelName.data(),
                                  kind == ChannelKind::Dynamic ? kChannelOptionDynamic : 0));
    if (!channel) {
        return {ChannelOpenStep::Open, LastError()};
    }
    win::WtsBuffer<void> query;
    DWORD size = 0;
    if (!::WTSVirtualChannelQuery(channel.get(), WTSVirtualFileHandle, query.receive(), &size)) {
        return {ChannelOpenStep::Query, LastError()};
    }
    // The query has to return exactly one HANDLE. Anything else is treated as invalid.
    if (!query || size != sizeof(HANDLE)) {
        return {ChannelOpenStep::HandleSize, ERROR_INVALID_PARAMETER};
    }
    // The queried file handle stays owned by the channel. Only this duplicate, handed to `file`,
    // remains usable after the channel handle goes out of scope.
    HANDLE duplicate = nullptr;
    HANDLE self = ::GetCurrentProcess();
    if (!::DuplicateHandle(self, *static_cast<HANDLE*>(query.get()), self, &duplicate, 0, FALSE,
                           DUPLICATE_SAME_ACCESS)) {
        return {ChannelOpenStep::Duplicate, LastError()};
    }
    file.adopt(reinterpret_cast<intptr_t>(duplicate));
    return {ChannelOpenStep::Done, 0};
}

ChannelIoResult WriteChannel(ChannelFile& file, const uint8_t* data, uint32_t size,
                             uint32_t timeoutMs) {
    return Overlapped(file, timeoutMs, [&](HANDLE handle, DWORD* bytes, OVERLAPPED* overlapped) {
        return ::WriteFile(handle, data, size, bytes, overlapped) != FALSE;
    });
}

ChannelIoResult ReadChannel(ChannelFile& file, uint8_t* buffer, uint32_t capacity,
                            uint32_t timeoutMs) {
    return Overlapped(file, timeoutMs, [&](HANDLE handle, DWORD* bytes, OVERLAPPED* overlapped) {
        return ::ReadFile(handle, buffer, capacity, bytes, overlapped) != FALSE;
    });
}

// A null OVERLAPPED cancels every pending request on the handle from any thread. A wait in
// Overlapped then ends with Failed, or with Done if the operation had already completed.
void CancelChannelIo(ChannelFile& file) {
    if (file.isOpen()) {
        ::CancelIoEx(reinterpret_cast<HANDLE>(file.native()), nullptr);
    }
}

}  // namespace tv::platform
