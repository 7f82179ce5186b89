#include "tv/platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "machine/machine.h"
#include "machine/unique_fd.h"
#include "tv/platform/session_self.h"

namespace tv::platform {

// A mutex NAME of namespace NS (a session number, or "global") is the folder
// $TV_MACHINE/mutexes/NS/NAME with two files:
// - "owner": the owning process holds an exclusive flock on it; the kernel drops the lock when
//   that process ends, which is how a dead holder releases the mutex.
// - "handles": every process with an open handle holds a shared flock on it, so the mutex
//   exists exactly while some process holds a handle (a file left by a dead process does not
//   make it exist).
// $TV_MACHINE/mutexes/guard is locked exclusively while a process tests and joins "handles", so
// that two processes never both find a mutex new. Within a process, threads own the mutex in
// turn, as on Windows.
namespace {

int OpenFile(const std::string& path) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

bool Flock(int fd, int operation) {
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// The mutex of one name in this process, shared by all its handles like a kernel object.
struct MutexState {
    std::string key;
    // Closing a file drops the flocks held through it.
    machine::UniqueFd handles;
    machine::UniqueFd owner;
    std::mutex lock;
    std::condition_variable freed;
    std::thread::id owningThread;  // also set while that thread waits for the flock
    unsigned depth = 0;

    MutexState(std::string stateKey, int handlesFd, int ownerFd)
        : key(std::move(stateKey)), handles(handlesFd), owner(ownerFd) {}

    // Called with `lock` held by the owning thread when its ownership ends.
    void Free() {
        depth = 0;
        Flock(owner.get(), LOCK_UN);
        owningThread = std::thread::id();
        freed.notify_one();
    }
};

// Mutexes a thread owns; a thread that ends releases them, as Windows abandons them.
struct OwnedByThread {
    std::vector<std::shared_ptr<MutexState>> states;

    ~OwnedByThread() {
        for (auto& state : states) {
            std::lock_guard<std::mutex> hold(state->lock);
            if (state->owningThread == std::this_thread::get_id()) {
                state->Free();
            }
        }
    }

    void Forget(const MutexState* state) {
        std::erase_if(states, [&](const auto& s) { return s.get() == state; });
    }
};

thread_local OwnedByThread ownedByThread;

std::mutex processLock;

// Never destroyed: handles kept in static objects close after every other static is gone.
std::map<std::string, std::weak_ptr<MutexState>>& ProcessMutexes() {
    static auto* mutexes = new std::map<std::string, std::weak_ptr<MutexState>>();
    return *mutexes;
}

// "NS/NAME" of a Windows mutex name; nothing for names that cannot be one file name.
std::optional<std::string> MutexKey(std::string_view name) {
    std::string space = std::to_string(CurrentSessionId());
    if (name.starts_with("Global\\")) {
        space = "global";
        name.remove_prefix(7);
    } else if (name.starts_with("Local\\")) {
        name.remove_prefix(6);
    }
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("\\/\0", 3)) != std::string_view::npos) {
        return std::nullopt;
    }
    return space + "/" + std::string(name);
}

enum class Join { Create, OpenExisting };

// Joins the mutex's handles in the machine; `existed` tells whether another process held one.
std::shared_ptr<MutexState> JoinMachineMutex(const std::string& key, Join join, bool& existed) {
    const std::string folder = machine::MachinePath("mutexes/" + key);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    machine::UniqueFd guard(OpenFile(machine::MachinePath("mutexes/guard")));
    if (!guard.valid() || !Flock(guard.get(), LOCK_EX)) {
        return nullptr;
    }
    int handlesFd = OpenFile(folder + "/handles");
    int ownerFd = OpenFile(folder + "/owner");
    auto state = std::make_shared<MutexState>(key, handlesFd, ownerFd);
    if (handlesFd < 0 || ownerFd < 0) {
        return nullptr;
    }
    existed = !Flock(handlesFd, LOCK_EX | LOCK_NB);
    if (!existed && join == Join::OpenExisting) {
        return nullptr;
    }
    if (!Flock(handlesFd, LOCK_SH)) {
        return nullptr;
    }
    return state;
}

std::shared_ptr<MutexState> ProcessMutex(std::string_view name, Join join, bool& existed) {
    auto key = MutexKey(name);
    if (!key) {
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(processLock);
    auto& mutexes = ProcessMutexes();
    if (auto known = mutexes[*key].lock()) {
        existed = true;
        return known;
    }
    auto state = JoinMachineMutex(*key, join, existed);
    if (state) {
        mutexes[*key] = state;
    } else {
        mutexes.erase(*key);
    }
    return state;
}

enum class LockResult { Locked, TimedOut, Failed };

// Takes the machine-wide flock, polling while a time limit applies.
LockResult LockOwnerFile(int fd, uint32_t timeoutMs,
                         std::chrono::steady_clock::time_point deadline) {
    if (timeoutMs == kWaitForever) {
        return Flock(fd, LOCK_EX) ? LockResult::Locked : LockResult::Failed;
    }
    while (!Flock(fd, LOCK_EX | LOCK_NB)) {
        if (errno != EWOULDBLOCK) {
            return LockResult::Failed;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return LockResult::TimedOut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return LockResult::Locked;
}

}  // namespace

struct NamedMutex::Handle {
    std::shared_ptr<MutexState> state;

    ~Handle() {
        std::lock_guard<std::mutex> hold(processLock);
        const std::string key = state->key;
        state.reset();
        auto& mutexes = ProcessMutexes();
        auto known = mutexes.find(key);
        if (known != mutexes.end() && known->second.expired()) {
            mutexes.erase(known);
        }
    }
};

NamedMutex::NamedMutex(std::unique_ptr<Handle> handle, bool alreadyExisted)
    : handle_(std::move(handle)), alreadyExisted_(alreadyExisted) {}
NamedMutex::NamedMutex(NamedMutex&&) noexcept = default;
NamedMutex& NamedMutex::operator=(NamedMutex&&) noexcept = default;
NamedMutex::~NamedMutex() = default;

std::optional<NamedMutex> NamedMutex::Create(std::string_view name) {
    bool existed = false;
    auto state = ProcessMutex(name, Join::Create, existed);
    if (!state) {
        return std::nullopt;
    }
    return NamedMutex(std::make_unique<Handle>(Handle{std::move(state)}), existed);
}

std::optional<NamedMutex> NamedMutex::Open(std::string_view name) {
    bool existed = false;
    auto state = ProcessMutex(name, Join::OpenExisting, existed);
    if (!state) {
        return std::nullopt;
    }
    return NamedMutex(std::make_unique<Handle>(Handle{std::move(state)}), true);
}

MutexWait NamedMutex::Wait(uint32_t timeoutMs) {
    MutexState& state = *handle_->state;
    const auto self = std::this_thread::get_id();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> hold(state.lock);
    if (state.owningThread == self) {
        ++state.depth;
        return MutexWait::Owned;
    }
    const auto isFree = [&] { return state.owningThread == std::thread::id(); };
    if (timeoutMs == kWaitForever) {
        state.freed.wait(hold, isFree);
    } else if (!state.freed.wait_until(hold, deadline, isFree)) {
        return MutexWait::TimedOut;
    }
    state.owningThread = self;
    hold.unlock();
    const LockResult locked = LockOwnerFile(state.owner.get(), timeoutMs, deadline);
    hold.lock();
    if (locked != LockResult::Locked) {
        state.owningThread = std::thread::id();
        state.freed.notify_one();
        return locked == LockResult::TimedOut ? MutexWait::TimedOut : MutexWait::Failed;
    }
    state.depth = 1;
    ownedByThread.states.push_back(handle_->state);
    return MutexWait::Owned;
}

bool NamedMutex::Release() {
    MutexState& state = *handle_->state;
    std::lock_guard<std::mutex> hold(state.lock);
    if (state.owningThread != std::this_thread::get_id() || state.depth == 0) {
        return false;
    }
    if (--state.depth == 0) {
        state.Free();
        ownedByThread.Forget(&state);
    }
    return true;
}

}  // namespace tv::platform
