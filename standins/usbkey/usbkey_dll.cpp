// Stand-in for the USB-key access library on Windows: the eight operations over keys kept in a
// text file, the path in TV_USBKEY_FILE or "usbkeys.txt" beside this DLL. First line
// "code <decimal>" (the access code the library accepts), then one key per line in the form of
// simulated_key.h, in key-number order. Each call locks the file, so calls of several processes
// may overlap.

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "machine/simulated_key.h"

namespace {

using tv::standin::SimulatedKey;

// This is the only port the calls accept. For any other port, KeyCount answers 0 and the key calls
// answer kKeyNoSuchKey.
constexpr uint16_t kUsbPort = 85;
constexpr char kCodePrefix[] = "code ";

HMODULE SelfModule() {
    HMODULE module = nullptr;
    ::GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&SelfModule), &module);
    return module;
}

std::wstring StorePath() {
    if (const wchar_t* path = _wgetenv(L"TV_USBKEY_FILE"); path != nullptr && *path != L'\0') {
        return path;
    }
    wchar_t self[MAX_PATH];
    DWORD length = ::GetModuleFileNameW(SelfModule(), self, MAX_PATH);
    // A path cut at MAX_PATH gives an empty folder. find_last_of then returns npos, npos+1 is 0,
    // and the result is the bare relative name usbkeys.txt.
    std::wstring folder(self, length < MAX_PATH ? length : 0);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + L"usbkeys.txt";
}

// The key file, open and locked for the length of one call.
class Store {
  public:
    // Opens the file, locks it whole, then loads it; ok_ is true only if all three steps worked.
    // The share flags let other processes open the file, and the lock orders their access.
    explicit Store(bool write) : write_(write) {
        file_ = ::CreateFileW(StorePath().c_str(), GENERIC_READ | (write ? GENERIC_WRITE : 0),
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file_ == INVALID_HANDLE_VALUE) {
            return;
        }
        OVERLAPPED whole{};
        // Readers take a shared lock and writers an exclusive one, over the largest range. Readers
        // of several processes can hold the file together, while a writer holds it alone; without
        // LOCKFILE_FAIL_IMMEDIATELY the call waits for the lock.
        locked_ = ::LockFileEx(file_, write ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, MAXDWORD, MAXDWORD,
                               &whole) != FALSE;
        if (locked_) {
            ok_ = Load();
        }
    }
    // Unlocks only what was locked and closes only a handle that was opened.
    ~Store() {
        if (locked_) {
            OVERLAPPED whole{};
            ::UnlockFileEx(file_, 0, MAXDWORD, MAXDWORD, &whole);
        }
        if (file_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file_);
        }
    }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    bool ok() const { return ok_; }
    bool codeAccepted(int32_t code) const { return ok_ && code == code_; }
    // Key numbers start at 1: number 1 is keys_[0], and 0 or any number past the count gives
    // nullptr.
    SimulatedKey* key(uint16_t number) {
        return number >= 1 && number <= keys_.size() ? &keys_[number - 1] : nullptr;
    }
    size_t count() const { return keys_.size(); }

    // Rewrites the whole text from offset 0 and then cuts the file at the new end, so a shorter
    // text leaves no old tail. Only a store opened for writing that loaded may save.
    bool save() {
        if (!write_ || !ok_) {
            return false;
        }
        std::string text = kCodePrefix + std::to_string(code_) + "\n";
        for (const auto& key : keys_) {
            text += tv::standin::FormatKey(key) + "\n";
        }
        DWORD written = 0;
        return ::SetFilePointer(file_, 0, nullptr, FILE_BEGIN) == 0 &&
               ::WriteFile(file_, text.data(), DWORD(text.size()), &written, nullptr) &&
               written == text.size() && ::SetEndOfFile(file_);
    }

  private:
    // Reads the whole file, then goes line by line, dropping a trailing carriage return and
    // skipping empty lines. The first line left must start with the code prefix, and every later
    // line must parse as a key. The nth key line becomes key number n.
    bool Load() {
        std::string text;
        char chunk[4096];
        DWORD got = 0;
        while (::ReadFile(file_, chunk, sizeof chunk, &got, nullptr) && got > 0) {
            text.append(chunk, got);
        }
        size_t start = 0;
        bool first = true;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            // For a last line without a newline, end is npos and substr takes the rest of the
            // text.
            std::string line = text.substr(start, end == std::string::npos ? end : end - start);
            start = end == std::string::npos ? text.size() : end + 1;
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (line.empty()) {
                continue;
            }
            if (first) {
                if (line.rfind(kCodePrefix, 0) != 0) {
                    return false;
                }
                // sizeof kCodePrefix counts the terminating zero, so subtracting 1 skips exactly
                // the five prefix characters. atoi gives 0 when no digits follow.
                code_ = std::atoi(line.c_str() + sizeof kCodePrefix - 1);
                first = false;
                continue;
            }
            auto key = tv::standin::ParseKey(line);
            if (!key) {
                return false;
            }
            keys_.push_back(std::move(*key));
        }
        // A file with no code line, an empty file included, fails to load.
        return !first;
    }

    HANDLE file_ = INVALID_HANDLE_VALUE;
    bool write_ = false;
    bool locked_ = false;
    bool ok_ = false;
    int32_t code_ = 0;
    std::vector<SimulatedKey> keys_;
};

// The shared frame of the key calls: a port check, the store open, the code check and the key
// lookup, each failure with its own status. Then the operation runs on the found key.
template <typename Operation>
int16_t OnKey(bool write, int32_t code, uint16_t number, uint16_t port, Operation operation) {
    if (port != kUsbPort) {
        return tv::standin::kKeyNoSuchKey;
    }
    Store store(write);
    if (!store.ok()) {
        return tv::standin::kKeyStoreError;
    }
    if (!store.codeAccepted(code)) {
        return tv::standin::kKeyBadCode;
    }
    SimulatedKey* key = store.key(number);
    if (key == nullptr) {
        return tv::standin::kKeyNoSuchKey;
    }
    int16_t result = operation(*key);
    // Only a write call with a non-negative result saves, so a refused write leaves the file as it
    // was.
    if (write && result >= 0 && !store.save()) {
        return tv::standin::kKeyStoreError;
    }
    return result;
}

}  // namespace

extern "C" {

__declspec(dllexport) int16_t KeyInit() {
    return 0;
}

__declspec(dllexport) int16_t KeyRelease() {
    return 0;
}

__declspec(dllexport) int16_t KeyCount(uint16_t port) {
    if (port != kUsbPort) {
        return 0;
    }
    Store store(false);
    return store.ok() ? int16_t(store.count()) : tv::standin::kKeyStoreError;
}

__declspec(dllexport) int32_t KeySerial(int32_t code, uint16_t key, uint16_t port) {
    int32_t serial = 0;
    int16_t status = OnKey(false, code, key, port, [&](SimulatedKey& found) {
        serial = int32_t(found.serial);
        return int16_t(0);
    });
    // A negative status from OnKey is returned in place of the serial.
    return status < 0 ? status : serial;
}

__declspec(dllexport) int16_t KeyReadWords(int32_t code, uint32_t* words, uint16_t first,
                                           uint16_t count, uint16_t key, uint16_t port) {
    return OnKey(false, code, key, port, [&](SimulatedKey& found) {
        return tv::standin::ReadKeyWords(found, words, first, count);
    });
}

__declspec(dllexport) int16_t KeyWriteWords(int32_t code, const uint32_t* words, uint16_t first,
                                            uint16_t count, uint16_t key, uint16_t port) {
    return OnKey(true, code, key, port, [&](SimulatedKey& found) {
        return tv::standin::WriteKeyWords(found, words, first, count);
    });
}

__declspec(dllexport) int16_t
    KeyEncipherBlock(int32_t code, uint32_t* block, uint16_t key, uint16_t port) {
    return OnKey(false, code, key, port, [&](SimulatedKey& found) {
        tv::standin::EncipherOnKey(found, block);
        // These lambdas return 1, not 0, so the encipher and decipher calls report 1 on success.
        return int16_t(1);
    });
}

__declspec(dllexport) int16_t
    KeyDecipherBlock(int32_t code, uint32_t* block, uint16_t key, uint16_t port) {
    return OnKey(false, code, key, port, [&](SimulatedKey& found) {
        tv::standin::DecipherOnKey(found, block);
        return int16_t(1);
    });
}

}  // extern "C"
