/*
 * Watches one folder through inotify for entries created, deleted or moved in or out. Watch builds
 * the notice. Wait blocks in poll until an event or the timeout, then drains the queued events so
 * that one Changed covers a burst. Next only reports whether the inotify descriptor is open, since
 * the watch stays armed.
 */
#include "tv/platform/folder_changes.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include "machine/unique_fd.h"
#include "tv/platform/wait.h"

namespace tv::platform {

struct FolderChangeNotice::State {
    machine::UniqueFd inotify;
};

FolderChangeNotice::FolderChangeNotice(std::unique_ptr<State> state) : state_(std::move(state)) {}
FolderChangeNotice::~FolderChangeNotice() = default;

std::unique_ptr<FolderChangeNotice> FolderChangeNotice::Watch(const std::string& folder) {
    auto state = std::make_unique<State>();
    state->inotify.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    // IN_ONLYDIR makes the watch fail on a path that is not a folder, so Watch returns nullptr.
    if (!state->inotify.valid() ||
        ::inotify_add_watch(state->inotify.get(), folder.c_str(),
                            IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR) < 0) {
        return nullptr;
    }
    return std::unique_ptr<FolderChangeNotice>(new FolderChangeNotice(std::move(state)));
}

ChangeWait FolderChangeNotice::Wait(uint32_t timeoutMs) {
    pollfd fd{state_->inotify.get(), POLLIN, 0};
    int ready;
    do {
        // kWaitForever becomes poll's -1. After EINTR the poll restarts with the full timeout
        // again.
        ready = ::poll(&fd, 1, timeoutMs == kWaitForever ? -1 : int(timeoutMs));
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        return ChangeWait::Failed;
    }
    if (ready == 0) {
        return ChangeWait::TimedOut;
    }
    // The changes seen so far are taken; later ones stay queued for the next wait.
    alignas(inotify_event) char events[4096];
    while (::read(state_->inotify.get(), events, sizeof(events)) > 0) {
    }
    return ChangeWait::Changed;
}

bool FolderChangeNotice::Next() {
    return state_->inotify.valid();
}

}  // namespace tv::platform
