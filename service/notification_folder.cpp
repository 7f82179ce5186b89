#include "service/notification_folder.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "service/ascii_case.h"
#include "service/logon_record.h"
#include "tv/platform/paths.h"

namespace tv::service {
namespace {

// Without change notifications the folder is looked at this often; a writer replaces the file
// in one step (write, then rename), so it is never seen half written.
constexpr uint32_t kLookIntervalMs = 550;

std::filesystem::path FilePath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

void ReadNotificationFile(const std::string& path, JobQueue& jobs) {
    const std::filesystem::path file = FilePath(path);
    {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::array<char, kIntakeBufferBytes> buffer{};
            in.read(buffer.data(), std::streamsize(buffer.size()));
            const size_t length = size_t(in.gcount());
            // Only the bytes read, up to the first zero byte: the buffer has no terminator of
            // its own when the file fills it.
            std::printf("%.*s\n", int(length), buffer.data());
            std::fflush(stdout);
            const auto bytes = std::span(reinterpret_cast<const uint8_t*>(buffer.data()), length);
            if (StartsWithIgnoringCase(std::string_view(buffer.data(), length), kLogonRecordTag)) {
                if (auto record = ParseLogonRecord(bytes)) {
                    jobs.Submit(SessionJobFrom(std::move(*record)));
                } else {
                    std::printf("logon record dropped: lengths out of bounds\n");
                }
            }
        }
    }
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

int WatchNotificationFolder(WorkerRecord& worker, JobQueue& jobs) {
    const std::string path =
        platform::JoinPath(platform::OwnExecutableFolder(), kNotificationFileName);
    for (;;) {
        if (platform::FileExists(path)) {
            ReadNotificationFile(path, jobs);
        }
        if (worker.stopEvent->WaitFor(kLookIntervalMs)) {
            worker.stopEvent->Reset();
            return 0;
        }
    }
}

}  // namespace tv::service
