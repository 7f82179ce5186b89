/*
 * Forwards each key operation to an exported function of a DLL beside the executable. The DLL is
 * loaded and its exports looked up once, on first use. Every wrapper returns kKeyNoLibrary when
 * the DLL or that particular export could not be found, and otherwise returns what the export
 * returns.
 */
#include "tv/platform/usb_key.h"

#include <windows.h>

#include <string>

#include "scoped_handle_win.h"

namespace tv::platform {
namespace {

// The key library is loaded from the executable's own folder only, never from the search path.
constexpr wchar_t kLibraryName[] = L"tvusbkey.dll";

using InitFn = int16_t (*)();
using CountFn = int16_t (*)(uint16_t);
using SerialFn = int32_t (*)(int32_t, uint16_t, uint16_t);
using ReadFn = int16_t (*)(int32_t, uint32_t*, uint16_t, uint16_t, uint16_t, uint16_t);
using WriteFn = int16_t (*)(int32_t, const uint32_t*, uint16_t, uint16_t, uint16_t, uint16_t);
using BlockFn = int16_t (*)(int32_t, uint32_t*, uint16_t, uint16_t);

struct KeyLibrary {
    win::ModuleHandle module;
    InitFn init = nullptr;
    InitFn release = nullptr;
    CountFn count = nullptr;
    SerialFn serial = nullptr;
    ReadFn read = nullptr;
    WriteFn write = nullptr;
    BlockFn encipher = nullptr;
    BlockFn decipher = nullptr;

    KeyLibrary() {
        wchar_t path[MAX_PATH];
        DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
        // A zero length is a failure, and a length of MAX_PATH means the path was cut short. In
        // both cases nothing is loaded and every wrapper reports kKeyNoLibrary.
        if (length == 0 || length >= MAX_PATH) {
            return;
        }
        std::wstring file(path, length);
        // The executable's name is replaced by the library name, so "C:\app\tv.exe" becomes
        // "C:\app\tvusbkey.dll". With no separator, npos + 1 wraps to 0 and only the bare name is
        // used.
        file = file.substr(0, file.find_last_of(L"\\/") + 1) + kLibraryName;
        module.reset(::LoadLibraryW(file.c_str()));
        if (!module) {
            return;
        }
        // Each export is looked up on its own. A missing one stays null, which fails only its own
        // wrapper.
        Bind(init, "KeyInit");
        Bind(release, "KeyRelease");
        Bind(count, "KeyCount");
        Bind(serial, "KeySerial");
        Bind(read, "KeyReadWords");
        Bind(write, "KeyWriteWords");
        Bind(encipher, "KeyEncipherBlock");
        Bind(decipher, "KeyDecipherBlock");
    }
    KeyLibrary(const KeyLibrary&) = delete;
    KeyLibrary& operator=(const KeyLibrary&) = delete;

    template <typename Fn>
    void Bind(Fn& fn, const char* name) {
        fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module.get(), name)));
    }
};

// A function-local static is built once, even when several threads make the first call together.
// It then lives until the process exits.
const KeyLibrary& Library() {
    static const KeyLibrary library;
    return library;
}

}  // namespace

int16_t KeyInit() {
    auto fn = Library().init;
    return fn ? fn() : kKeyNoLibrary;
}

int16_t KeyRelease() {
    auto fn = Library().release;
    return fn ? fn() : kKeyNoLibrary;
}

int16_t KeyCount(uint16_t port) {
    auto fn = Library().count;
    return fn ? fn(port) : kKeyNoLibrary;
}

// The 32-bit result of this export carries kKeyNoLibrary as a widened value.
int32_t KeySerial(int32_t code, uint16_t key, uint16_t port) {
    auto fn = Library().serial;
    return fn ? fn(code, key, port) : kKeyNoLibrary;
}

int16_t KeyReadWords(int32_t code, uint32_t* words, uint16_t first, uint16_t count, uint16_t key,
                     uint16_t port) {
    auto fn = Library().read;
    return fn ? fn(code, words, first, count, key, port) : kKeyNoLibrary;
}

int16_t KeyWriteWords(int32_t code, const uint32_t* words, uint16_t first, uint16_t count,
                      uint16_t key, uint16_t port) {
    auto fn = Library().write;
    return fn ? fn(code, words, first, count, key, port) : kKeyNoLibrary;
}

int16_t KeyEncipherBlock(int32_t code, uint32_t block[2], uint16_t key, uint16_t port) {
    auto fn = Library().encipher;
    return fn ? fn(code, block, key, port) : kKeyNoLibrary;
}

int16_t KeyDecipherBlock(int32_t code, uint32_t block[2], uint16_t key, uint16_t port) {
    auto fn = Library().decipher;
    return fn ? fn(code, block, key, port) : kKeyNoLibrary;
}

}  // namespace tv::platform
