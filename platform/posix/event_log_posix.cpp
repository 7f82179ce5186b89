#include "tv/platform/event_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "machine/machine.h"
#include "machine/unique_fd.h"
#include "tv/platform/clock.h"

namespace tv::platform {
namespace {

const char* TypeName(EventType type) {
    switch (type) {
        case EventType::Error:
            return "error";
        case EventType::Warning:
            return "warning";
        case EventType::Information:
            break;
    }
    return "information";
}

// A text from outside (an error text, a path) must not start a record of its own or shift
// the fields of this one.
std::string OneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    return line;
}

class LogFile {
  public:
    explicit LogFile(const std::string& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666)) {}

    // One write under an exclusive flock, so that records of concurrent writers never mix.
    bool Append(const std::string& record) {
        if (!fd_.valid() || ::flock(fd_.get(), LOCK_EX) != 0) {
            return false;
        }
        size_t done = 0;
        while (done < record.size()) {
            const ssize_t written = ::write(fd_.get(), record.data() + done, record.size() - done);
            if (written <= 0) {
                break;
            }
            done += size_t(written);
        }
        ::flock(fd_.get(), LOCK_UN);
        return done == record.size();
    }

  private:
    machine::UniqueFd fd_;
};

}  // namespace

bool WriteEventLog(std::string_view source, EventType type, uint32_t eventId,
                   const std::vector<std::string>& strings) {
    std::string text;
    for (const auto& s : strings) {
        text += (text.empty() ? "" : " | ") + OneLine(s);
    }
    const std::string record = std::to_string(UnixTimeSeconds()) + "\t" + OneLine(source) + "\t" +
                               TypeName(type) + "\t" + std::to_string(eventId) + "\t" + text + "\n";
    LogFile log(machine::MachinePath("eventlog"));
    return log.Append(record);
}

}  // namespace tv::platform
