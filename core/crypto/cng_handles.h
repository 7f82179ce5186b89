#pragma once

// Owning handles for the CNG objects and process-heap blocks of the Windows crypto backend.

#include <windows.h>

#include <bcrypt.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tv {

struct CngAlgorithmClose {
    void operator()(void* h) const { BCryptCloseAlgorithmProvider(h, 0); }
};
struct CngKeyDestroy {
    void operator()(void* h) const { BCryptDestroyKey(h); }
};
struct CngSecretDestroy {
    void operator()(void* h) const { BCryptDestroySecret(h); }
};

using CngAlgorithm = std::unique_ptr<void, CngAlgorithmClose>;
using CngKey = std::unique_ptr<void, CngKeyDestroy>;
using CngSecret = std::unique_ptr<void, CngSecretDestroy>;

// Opens a provider by its CNG name; null when it cannot be opened.
inline CngAlgorithm OpenCngAlgorithm(const wchar_t* name) {
    BCRYPT_ALG_HANDLE h = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&h, name, nullptr, 0))) {
        return nullptr;
    }
    return CngAlgorithm(h);
}

struct ProcessHeapFree {
    void operator()(uint8_t* p) const { HeapFree(GetProcessHeap(), 0, p); }
};

using HeapBytes = std::unique_ptr<uint8_t, ProcessHeapFree>;

// n bytes from the process heap; null when the heap has none.
inline HeapBytes AllocateHeapBytes(size_t n) {
    return HeapBytes(static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, n)));
}

}  // namespace tv
