#pragma once

#include <cstdint>

namespace tv::platform {

// The file of one open remote-desktop virtual channel of the caller's session: on Windows the
// duplicated virtual file handle, on the simulated machine a connected AF_UNIX SOCK_SEQPACKET
// socket at $TV_MACHINE/channels/S/NAME. Owns what it holds; moving passes it on.
class ChannelFile {
  public:
    ChannelFile() = default;
    ~ChannelFile() { close(); }
    ChannelFile(ChannelFile&& other) noexcept : handle_(other.release()) {}
    ChannelFile& operator=(ChannelFile&& other) noexcept {
        if (this != &other) {
            adopt(other.release());
        }
        return *this;
    }
    ChannelFile(const ChannelFile&) = delete;
    ChannelFile& operator=(const ChannelFile&) = delete;

    bool isOpen() const { return handle_ != kClosed; }
    // Closes what is held (per backend); a closed file stays closed.
    void close();

    // For the backend: the native handle or descriptor, and taking one over.
    intptr_t native() const { return handle_; }
    void adopt(intptr_t handle) {
        close();
        handle_ = handle;
    }
    intptr_t release() {
        intptr_t handle = handle_;
        handle_ = kClosed;
        return handle;
    }

    // Never a valid handle or descriptor (INVALID_HANDLE_VALUE, -1).
    static constexpr intptr_t kClosed = -1;

  private:
    intptr_t handle_ = kClosed;
};

enum class ChannelKind { Static, Dynamic };

// Which step of one open failed; Done when the file was stored.
enum class ChannelOpenStep { Done, Open, Query, HandleSize, Duplicate };

struct ChannelOpenResult {
    ChannelOpenStep step;
    uint32_t error;  // the system's error code of the failed step, nonzero; 0 when Done
};

// One open of the named channel of the caller's session: WTSVirtualChannelOpenEx, the query of
// its virtual file handle and the duplication of that handle into `file`. Nothing but the
// duplicated handle stays open. The simulated machine connects to the peer's socket; it has
// one kind of channel, so `kind` changes nothing there.
ChannelOpenResult OpenVirtualChannel(const char* name, ChannelKind kind, ChannelFile& file);

enum class ChannelIoOutcome {
    Done,
    Failed,      // the operation completed with an error
    NotStarted,  // it could not be started: the file is closed, or the peer has gone
    TimedOut,
    WaitFailed,
};

struct ChannelIoResult {
    ChannelIoOutcome outcome;
    uint32_t bytes;  // bytes moved when Done
};

// One message written, waiting at most timeoutMs. A write or read that does not complete in
// time is cancelled and its completion awaited before these return, so no pending operation
// outlives the caller's buffer; one that completed before its cancel took effect counts as done,
// so no message is lost to a late cancel.
ChannelIoResult WriteChannel(ChannelFile& file, const uint8_t* data, uint32_t size,
                             uint32_t timeoutMs);

// One read of at most `capacity` bytes. Like the Win32 channel file, on Windows 8 and later the
// bytes begin with the 8-byte channel header (u32 length, u32 flags 3) before the message.
ChannelIoResult ReadChannel(ChannelFile& file, uint8_t* buffer, uint32_t capacity,
                            uint32_t timeoutMs);

// Ends the read or write pending on the file, whichever thread started it, so that its wait
// returns at once. The file stays open: its owner closes it once that thread has let go of it.
// On the simulated machine every later operation on the file fails at once too.
void CancelChannelIo(ChannelFile& file);

}  // namespace tv::platform
