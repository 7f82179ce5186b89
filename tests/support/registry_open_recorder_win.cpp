/*
 * Records registry opens by patching this program's own import table. The constructor finds the
 * RegOpenKeyExW slot for advapi32, swaps in RecordingOpen and keeps the old address in g_passOn,
 * so each open is appended to g_opens and then forwarded. The destructor puts the old address
 * back, and each new recorder clears the shared list that opens() returns.
 */
#include "tests/support/registry_open_recorder_win.h"

#include <cstring>

namespace tv::test {
namespace {

using RegOpenKeyExWFunction = LSTATUS(WINAPI*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY);

// Kept at namespace scope because RecordingOpen is reached through a bare function pointer that
// carries no recorder.
std::vector<RegistryOpen> g_opens;
RegOpenKeyExWFunction g_passOn = nullptr;

LSTATUS WINAPI RecordingOpen(HKEY root, LPCWSTR path, DWORD options, REGSAM rights, PHKEY key) {
    g_opens.push_back({root, path != nullptr ? path : L"", rights});
    return g_passOn(root, path, options, rights, key);
}

// The import table entry of `function` from `dll` in this program, found by its name.
void** ImportEntry(const char* dll, const char* function) {
    auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const auto& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         module->Name != 0; ++module) {
        // DLL names in the import table are compared without regard to case.
        if (::_stricmp(reinterpret_cast<const char*>(base + module->Name), dll) != 0) {
            continue;
        }
        // OriginalFirstThunk lists the import names and FirstThunk the addresses the loader filled
        // in; both are walked in step, so the matching slot in entries is the one to patch.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
        auto* entries = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++entries) {
            // Imports by ordinal carry no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0) {
                return reinterpret_cast<void**>(&entries->u1.Function);
            }
        }
    }
    return nullptr;
}

void* Swap(void** entry, void* value) {
    // The slot's page is made writable only for the swap, and its previous protection is put back
    // afterwards.
    DWORD protection = 0;
    ::VirtualProtect(entry, sizeof(void*), PAGE_READWRITE, &protection);
    void* previous = *entry;
    *entry = value;
    ::VirtualProtect(entry, sizeof(void*), protection, &protection);
    return previous;
}

}  // namespace

RegistryOpenRecorder::RegistryOpenRecorder()
    : entry_(ImportEntry("advapi32.dll", "RegOpenKeyExW")) {
    g_opens.clear();
    if (entry_ != nullptr) {
        original_ = Swap(entry_, reinterpret_cast<void*>(&RecordingOpen));
        g_passOn = reinterpret_cast<RegOpenKeyExWFunction>(original_);
    }
}

RegistryOpenRecorder::~RegistryOpenRecorder() {
    if (entry_ != nullptr) {
        Swap(entry_, original_);
    }
}

const std::vector<RegistryOpen>& RegistryOpenRecorder::opens() const {
    return g_opens;
}

}  // namespace tv::test
