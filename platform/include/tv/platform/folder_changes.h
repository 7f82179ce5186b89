#pragma once

// Change notifications of one folder (FindFirstChangeNotificationW with
// FILE_NOTIFY_CHANGE_FILE_NAME, subfolders not watched): a file in the folder was created,
// renamed or deleted. Simulated machine: inotify.

#include <cstdint>
#include <memory>
#include <string>

namespace tv::platform {

enum class ChangeWait { Changed, TimedOut, Failed };

class FolderChangeNotice {
  public:
    // Nothing when the notification cannot be set up (no such folder, no access).
    static std::unique_ptr<FolderChangeNotice> Watch(const std::string& folder);
    ~FolderChangeNotice();
    FolderChangeNotice(const FolderChangeNotice&) = delete;
    FolderChangeNotice& operator=(const FolderChangeNotice&) = delete;

    // Waits for a change. A change that comes after Changed was returned is kept for the next
    // wait, so none is lost while the caller works.
    ChangeWait Wait(uint32_t timeoutMs);

    // FindNextChangeNotification: asks for the next change; false when that fails.
    bool Next();

    struct State;

  private:
    explicit FolderChangeNotice(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace tv::platform
