#pragma once

// TvSignal2's link to the client side: the key-notice channel ("Tolvane2Evt", "tolvnEv"
// before Windows 8), open for the life of the main window, and its reader thread detectToken,
// which turns notices into key event messages or, on "RDTDisconnected", ends the session's
// key-dependent programs and closes the window.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "core/channel/rdt_channel.h"
#include "signal/signal_timings.h"

namespace tv {

constexpr char kNoticeChannelName[] = "Tolvane2Evt";
constexpr char kNoticeChannelNameBefore8[] = "tolvnEv";

// Ended on "RDTDisconnected", in this order.
inline constexpr const char* kKeyDependentPrograms[] = {"quillet.exe", "dialset.exe",
                                                        "tvwarden2.exe"};

// What the reader needs of its owner: its read cycle, and how to post WM_CLOSE to the main
// window (the reader never calls into the window otherwise).
struct NoticeReaderContext {
    uint32_t readCycleMs = 2500;
    std::function<void()> postClose;
};

// The channel object of this use: an RDTChannel without exchange mutex, its handle as the
// reader sees it, and the reader thread.
class KeyNoticeChannel {
  public:
    KeyNoticeChannel(std::string_view name, const ChannelTimings& timings);
    // Stops the reader first: clears the handle, ends the read pending at that moment and waits
    // for the thread without a time limit; then the channel is closed, so the reader never
    // reads a closed file. On Windows a read started just after the cancel still ends within
    // one read cycle.
    ~KeyNoticeChannel();
    KeyNoticeChannel(const KeyNoticeChannel&) = delete;
    KeyNoticeChannel& operator=(const KeyNoticeChannel&) = delete;

    // The open of RDTChannel::open, without any mutex: 1 when open, 0 after the last attempt.
    int open();

    // Starts detectToken on its own thread; false when the thread cannot be started.
    bool startReader(NoticeReaderContext context);

    // The open channel file as the reader sees it; null once the channel is being destroyed.
    platform::ChannelFile* getHandle() const { return handle_.load(); }

  private:
    RDTChannel channel_;
    std::atomic<platform::ChannelFile*> handle_{nullptr};
    std::thread reader_;
};

using ChannelHolder = std::unique_ptr<KeyNoticeChannel>;

// Empties the holder, opens the channel named for this Windows version and starts its
// reader; the holder keeps the channel, or stays empty when it could not be opened.
void openchannelEvent(ChannelHolder& holder, const ChannelTimings& timings,
                      NoticeReaderContext context);

// The reader thread's body; returns when the channel is destroyed, on "RDTDisconnected", or
// when reading fails for good (a peer that closed its end: reading on would spin on failures).
// A notice that breaks its length rule or names no word is dropped and reading goes on;
// NoticeChannelKey is read for each notice, wiped once it is decrypted and never printed.
int detectToken(KeyNoticeChannel& channel, const NoticeReaderContext& context);

// Ends every process of that image name the caller may end with the system folder's
// taskkill.exe (/F /IM:name) and waits for the tool to end.
void KillByImageName(std::string_view imageName);

}  // namespace tv
