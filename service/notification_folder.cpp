/*
 * Takes logon records from a notification file in the service's own folder. A loop waits on the
 * folder's change notices and on a stop event, and whenever the file exists it prints its text,
 * queues a session job for a record that parses, and deletes it. The file is also read before each
 * wait, so a file written before the watch began, or whose notice was missed, is still taken.
 */
#include "service/notification_folder.h"

#include <cstdio>
#include <filesystem>

#include "base/ascii_text.h"
#include "service/logon_record.h"
#include "tv/platform/clock.h"
#include "tv/platform/folder_changes.h"
#include "tv/platform/paths.h"
#include "tv/platform/unshared_file.h"

namespace tv::service {
namespace {

// Each pass waits 100 ms for the stop event and then up to 2500 ms for a notice, so without
// notices the file is looked at about every 2.6 s.
constexpr uint32_t kStopWaitMs = 100;
constexpr uint32_t kNoticeWaitMs = 2500;
// A file written in pieces gets this long to be completed after the first notice.
constexpr uint32_t kAfterNoticeMs = 550;

std::filesystem::path FilePath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

void Trace(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}

}  // namespace

// The file is deleted even when it cannot be read or holds no record, so a bad file is not taken
// in again on each pass.
void ReadNotificationFile(const std::string& path, JobQueue& jobs) {
    if (auto bytes = platform::ReadFileUnshared(path, kIntakeBufferBytes)) {
        const auto* text = reinterpret_cast<const char*>(bytes->data());
        // Only the bytes read, up to the first zero byte: the buffer has no terminator of its
        // own when the file fills it.
        std::printf("%.*s\n", int(bytes->size()), text);
        std::fflush(stdout);
        if (StartsWithIgnoringCase(std::string_view(text, bytes->size()), kLogonRecordTag)) {
            if (auto record = ParseLogonRecord(*bytes)) {
                jobs.Submit(SessionJobFrom(std::move(*record)));
            } else {
                Trace("logon record dropped: lengths out of bounds\n");
            }
        }
    }
    std::error_code ignored;
    std::filesystem::remove(FilePath(path), ignored);
}

int WatchNotificationFolder(WorkerRecord& worker, JobQueue& jobs) {
    const std::string folder = platform::OwnExecutableFolder();
    const std::string path = platform::JoinPath(folder, kNotificationFileName);
    auto changes = platform::FolderChangeNotice::Watch(folder);
    if (!changes) {
        Trace("\n ERROR: FindFirstChangeNotification function failed.\n");
        return 0;
    }
    for (;;) {
        if (platform::FileExists(path)) {
            ReadNotificationFile(path, jobs);
        }
        // A stop set during the notice wait is seen only on the next pass, up to about 2500 + 550
        // + 100 = 3150 ms later.
        if (worker.stopEvent->WaitFor(kStopWaitMs)) {
            worker.stopEvent->Reset();
            return 0;
        }
        switch (changes->Wait(kNoticeWaitMs)) {
            case platform::ChangeWait::Changed:
                // A notice can be for any change in the folder; the existence check after the
                // pause reads nothing when the change was to another file.
                platform::SleepMs(kAfterNoticeMs);
                if (platform::FileExists(path)) {
                    ReadNotificationFile(path, jobs);
                }
                // Rearms the notice for the next change; a failure is only traced and the loop
                // goes on.
                if (!changes->Next()) {
                    Trace("\n ERROR: FindNextChangeNotification function failed.\n");
                }
                break;
            case platform::ChangeWait::TimedOut:
                break;
            case platform::ChangeWait::Failed:
                Trace("\n ERROR: Unhandled dwWaitStatus.\n");
                break;
        }
    }
}

}  // namespace tv::service
