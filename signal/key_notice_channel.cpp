/*
 * Runs TvSignal2's key-notice reader. openchannelEvent builds a KeyNoticeChannel, opens it and
 * starts detectToken on its thread. detectToken reads with a limit of readCycleMs and passes each
 * completed read to HandleNotice. HandleNotice decrypts with a freshly loaded key, then relays a
 * key event or, on RDTDisconnected, ends the key-dependent programs and posts close. The atomic
 * handle is the shared state: the destructor clears it, and the reader checks it before every
 * read.
 */
#include "signal/key_notice_channel.h"

#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "core/crypto/secure_wipe.h"
#include "core/events/key_event_mailslots.h"
#include "signal/key_notice.h"
#include "tv/platform/processes.h"
#include "tv/platform/windows_version.h"

namespace tv {
namespace {

// NoticeChannelKey for one notice, wiped when the notice is done.
struct NoticeKey {
    ByteBuffer bytes;
    // Wiped in the destructor, so each return of ReadNoticeWord after the key is loaded clears it,
    // a failed decrypt included.
    ~NoticeKey() { SecureWipe(bytes.data(), bytes.length()); }
};

enum class AfterNotice { ReadOn, Stop };

void RelayKeyEvent(NoticeWord word) {
    auto config = LoadKeyEventConfig();
    if (!config) {
        std::printf("detectToken key event settings error\n");
        return;
    }
    // Only Connected and Disconnected reach here, so anything but Connected sends the disconnected
    // code.
    SendKeyEvent(*config, word == NoticeWord::Connected ? config->keyConnectedCode
                                                        : config->keyDisconnectedCode);
}

// The word of the notice in the bytes read; the key lives only while it is decrypted.
NoticeWord ReadNoticeWord(std::span<const uint8_t> read) {
    const size_t header = platform::IsWindows8OrLater() ? kChannelHeaderSize : 0;
    auto notice = LocateKeyNotice(read, header);
    if (!notice) {
        std::printf("detectToken notice length error\n");
        return NoticeWord::None;
    }
    NoticeKey key;
    if (!LoadNoticeKey(key.bytes)) {
        std::printf("detectToken NoticeChannelKey error\n");
        return NoticeWord::None;
    }
    return OpenKeyNotice(*notice, key.bytes);
}

AfterNotice HandleNotice(std::span<const uint8_t> read, const NoticeReaderContext& context) {
    const NoticeWord word = ReadNoticeWord(read);
    switch (word) {
        case NoticeWord::Connected:
        case NoticeWord::Disconnected:
            RelayKeyEvent(word);
            return AfterNotice::ReadOn;
        case NoticeWord::RDTDisconnected:
            // The programs are killed in list order, each waiting for taskkill to end, and only
            // then is close posted. Stop ends the reader.
            for (const char* image : kKeyDependentPrograms) {
                KillByImageName(image);
            }
            context.postClose();
            return AfterNotice::Stop;
        case NoticeWord::None:
            break;
    }
    return AfterNotice::ReadOn;
}

}  // namespace

KeyNoticeChannel::KeyNoticeChannel(std::string_view name, const ChannelTimings& timings)
    : channel_(name, nullptr, timings) {}

KeyNoticeChannel::~KeyNoticeChannel() {
    if (reader_.joinable()) {
        handle_.store(nullptr);
        if (platform::ChannelFile* file = channel_.getHandle()) {
            platform::CancelChannelIo(*file);
        }
        reader_.join();
    }
    channel_.close();
}

int KeyNoticeChannel::open() {
    if (channel_.open() != 1) {
        return 0;
    }
    handle_.store(channel_.getHandle());
    return 1;
}

bool KeyNoticeChannel::startReader(NoticeReaderContext context) {
    try {
        // The thread captures `this`, so the channel must not move while it runs; the unique_ptr
        // in ChannelHolder keeps its address fixed.
        reader_ =
            std::thread([this, context = std::move(context)] { detectToken(*this, context); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void openchannelEvent(ChannelHolder& holder, const ChannelTimings& timings,
                      NoticeReaderContext context) {
    // Resetting first runs the old channel's destructor, which stops its reader and closes it,
    // before a new channel of the same name is opened.
    holder.reset();
    holder = std::make_unique<KeyNoticeChannel>(
        platform::IsWindows8OrLater() ? kNoticeChannelName : kNoticeChannelNameBefore8, timings);
    if (holder->open() != 1) {
        std::printf("openchannelEvent error\n");
        holder.reset();
        return;
    }
    if (!holder->startReader(std::move(context))) {
        holder.reset();
    }
}

int detectToken(KeyNoticeChannel& channel, const NoticeReaderContext& context) {
    using platform::ChannelIoOutcome;
    if (channel.getHandle() == nullptr) {
        std::printf("detectToken pChannel->getHandle() == NULL\n");
        return 0;
    }
    std::vector<uint8_t> buffer(kAnswerReadSize);
    for (;;) {
        // Read again on each loop, because the destructor may clear it between reads.
        platform::ChannelFile* file = channel.getHandle();
        if (file == nullptr) {
            std::printf("detectToken loop getHandle() is null\n");
            return 0;
        }
        auto read =
            platform::ReadChannel(*file, buffer.data(), kAnswerReadSize, context.readCycleMs);
        switch (read.outcome) {
            case ChannelIoOutcome::Done:
                std::printf("detectToken fSucc TRUE\n");
                if (HandleNotice({buffer.data(), read.bytes}, context) == AfterNotice::Stop) {
                    return 0;
                }
                break;
            case ChannelIoOutcome::NotStarted:
                std::printf(channel.getHandle() == nullptr
                                ? "detectToken loop getHandle() is null\n"
                                : "readfile error\n");
                return 0;
            case ChannelIoOutcome::WaitFailed:
                std::printf("wait_abandoned\n");
                return 0;
            // Failed and TimedOut loop back to another read; a timeout is the idle case, once each
            // readCycleMs.
            case ChannelIoOutcome::Failed:
            case ChannelIoOutcome::TimedOut:
                break;
        }
    }
}

void KillByImageName(std::string_view imageName) {
    platform::RunSystemTool("taskkill.exe", {"/F", "/IM:" + std::string(imageName)});
}

}  // namespace tv
