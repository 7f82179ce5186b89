#include "tv/platform/folder_changes.h"

#include <windows.h>

#include "scoped_handle_win.h"
#include "wide_text_win.h"

namespace tv::platform {

struct FolderChangeNotice::State {
    win::ChangeNotificationHandle handle;
};

FolderChangeNotice::FolderChangeNotice(std::unique_ptr<State> state) : state_(std::move(state)) {}
FolderChangeNotice::~FolderChangeNotice() = default;

std::unique_ptr<FolderChangeNotice> FolderChangeNotice::Watch(const std::string& folder) {
    auto state = std::make_unique<State>();
    const std::wstring wide = win::Wide(folder);
    state->handle.reset(
        ::FindFirstChangeNotificationW(wide.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME));
    if (!state->handle) {
        return nullptr;
    }
    return std::unique_ptr<FolderChangeNotice>(new FolderChangeNotice(std::move(state)));
}

ChangeWait FolderChangeNotice::Wait(uint32_t timeoutMs) {
    switch (::WaitForSingleObject(state_->handle.get(), timeoutMs)) {
        case WAIT_OBJECT_0:
            return ChangeWait::Changed;
        case WAIT_TIMEOUT:
            return ChangeWait::TimedOut;
        default:
            return ChangeWait::Failed;
    }
}

bool FolderChangeNotice::Next() {
    return ::FindNextChangeNotification(state_->handle.get()) != 0;
}

}  // namespace tv::platform
