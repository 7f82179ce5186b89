#pragma once

// Owning handles for the CNG objects and process-heap blocks of the Windows crypto backend.

#include <windows.h>

#include <bcrypt.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/crypto/secure_wipe.h"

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

// The blocks hold key objects and plain texts: wiped before they go back to the heap.
struct ProcessHeapFree {
    void operator()(uint8_t* p) const {
        const SIZE_T size = HeapSize(GetProcessHeap(), 0, p);
        if (size != SIZE_T(-1)) {
            SecureWipe(p, uint32_t(size));
        }
        HeapFree(GetProcessHeap(), 0, p);
    }
};

using HeapBytes = std::unique_ptr<uint8_t, ProcessHeapFree>;

// n bytes from the process heap; null when the heap has none.
inline HeapBytes AllocateHeapBytes(size_t n) {
    return HeapBytes(static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, n)));
}

}  // namespace tv
