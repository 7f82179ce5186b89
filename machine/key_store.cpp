/*
 * Keeps one file per key, named by a 20-digit zero-padded nanosecond plug time. Sorting the names
 * therefore sorts by plug order, and a key's number is its 1-based position in that order. plug,
 * update and unplug take an exclusive flock on the folder's .lock file, while key and numberOf
 * read without it. Unplugging an older key shifts the numbers of all later ones down by one.
 */
#include "machine/key_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "machine/machine.h"
#include "machine/unique_fd.h"

namespace tv::machine {
namespace {

namespace fs = std::filesystem;

constexpr char kLockName[] = ".lock";

// The lock is released when fd_ closes at destruction. held() is false when the lock file cannot
// be opened.
class FolderLock {
  public:
    explicit FolderLock(const std::string& folder) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        fd_.reset(::open((folder + "/" + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
        if (fd_.valid()) {
            ::flock(fd_.get(), LOCK_EX);
        }
    }
    bool held() const { return fd_.valid(); }

  private:
    UniqueFd fd_;
};

std::string PlugTimeName() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char name[32];
    // Fixed width makes string order match numeric order. For example, 1.5 s after the epoch gives
    // "00000000001500000000".
    std::snprintf(name, sizeof name, "%020llu",
                  static_cast<unsigned long long>(now.tv_sec) * 1000000000ull +
                      static_cast<unsigned long long>(now.tv_nsec));
    return name;
}

std::optional<standin::SimulatedKey> LoadKey(const std::string& path) {
    auto text = ReadMachineFile(path);
    if (!text) {
        return std::nullopt;
    }
    // Trailing line ends are stripped, since plug and update write each key followed by "\n".
    while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) {
        text->pop_back();
    }
    return standin::ParseKey(*text);
}

}  // namespace

KeyStore KeyStore::Local() {
    return KeyStore(MachinePath("usbkeys/local"));
}

KeyStore KeyStore::Client(uint32_t session) {
    return KeyStore(MachinePath("usbkeys/client/" + std::to_string(session)));
}

std::vector<std::string> KeyStore::keyFiles() const {
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Only 20-digit names count, which skips ".lock" and the ".tmp." files WriteMachineFile
        // leaves while writing.
        if (name.size() == 20 && std::all_of(name.begin(), name.end(), ::isdigit)) {
            files.push_back(it->path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<standin::SimulatedKey> KeyStore::key(int number) const {
    auto files = keyFiles();
    if (number < 1 || size_t(number) > files.size()) {
        return std::nullopt;
    }
    return LoadKey(files[size_t(number) - 1]);
}

bool KeyStore::update(int number, const std::function<bool(standin::SimulatedKey&)>& change) const {
    FolderLock lock(folder_);
    auto files = keyFiles();
    // The lock is taken before listing, so another locked writer cannot shift the numbering
    // between the lookup and the write.
    if (!lock.held() || number < 1 || size_t(number) > files.size()) {
        return false;
    }
    const std::string& path = files[size_t(number) - 1];
    auto key = LoadKey(path);
    if (!key || !change(*key)) {
        return false;
    }
    return WriteMachineFile(path, standin::FormatKey(*key) + "\n");
}

bool KeyStore::plug(const standin::SimulatedKey& key) const {
    FolderLock lock(folder_);
    if (!lock.held()) {
        return false;
    }
    std::string path = folder_ + "/" + PlugTimeName();
    // Two plugs within the clock's granularity would give the same name. The clock is read again
    // until the name is free, and under the lock no other plug can take it meanwhile.
    while (fs::exists(path)) {
        path = folder_ + "/" + PlugTimeName();
    }
    return WriteMachineFile(path, standin::FormatKey(key) + "\n");
}

int KeyStore::numberOf(uint32_t serial) const {
    // Each iteration lists the folder again (count()) and reads a key file, so the cost grows with
    // the square of the key count.
    for (int number = 1; number <= count(); ++number) {
        auto key = this->key(number);
        if (key && key->serial == serial) {
            return number;
        }
    }
    return 0;
}

bool KeyStore::unplug(uint32_t serial) const {
    FolderLock lock(folder_);
    bool removed = false;
    // Every file with that serial is removed, not only the first. Unreadable key files are
    // skipped.
    for (const auto& path : keyFiles()) {
        auto key = LoadKey(path);
        if (key && key->serial == serial) {
            std::error_code ec;
            removed = fs::remove(path, ec) || removed;
        }
    }
    return removed;
}

}  // namespace tv::machine
