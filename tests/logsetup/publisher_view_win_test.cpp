// logsetup asks for the publisher key in the 64-bit registry view (KEY_WOW64_64KEY), where
// wevtutil.exe installs it, also from its 32-bit build. A 64-bit program sees that view with or
// without the flag, so the test watches the flags themselves: this program's import table entry
// of RegOpenKeyExW is replaced by a recorder that passes every call on.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "logsetup/publisher_key.h"

namespace tv::logsetup {
namespace {

using RegOpenKeyExWFunction = LSTATUS(WINAPI*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY);

struct OpenCall {
    HKEY root;
    std::wstring path;
    REGSAM rights;
};

std::vector<OpenCall> g_calls;
RegOpenKeyExWFunction g_passOn = nullptr;

LSTATUS WINAPI RecordingOpen(HKEY root, LPCWSTR path, DWORD options, REGSAM rights, PHKEY key) {
    g_calls.push_back({root, path != nullptr ? path : L"", rights});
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
        if (::_stricmp(reinterpret_cast<const char*>(base + module->Name), dll) != 0) {
            continue;
        }
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
        auto* entries = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++entries) {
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

// Points an import table entry elsewhere for its life.
class ImportReplacement {
  public:
    ImportReplacement(void** entry, void* replacement) : entry_(entry) {
        if (entry_ != nullptr) {
            original_ = Swap(replacement);
        }
    }
    ~ImportReplacement() {
        if (entry_ != nullptr) {
            Swap(original_);
        }
    }
    ImportReplacement(const ImportReplacement&) = delete;
    ImportReplacement& operator=(const ImportReplacement&) = delete;

    void* original() const { return original_; }

  private:
    void* Swap(void* value) {
        DWORD protection = 0;
        ::VirtualProtect(entry_, sizeof(void*), PAGE_READWRITE, &protection);
        void* previous = *entry_;
        *entry_ = value;
        ::VirtualProtect(entry_, sizeof(void*), protection, &protection);
        return previous;
    }

    void** entry_;
    void* original_ = nullptr;
};

std::wstring Wide(const char* text) {
    return std::wstring(text, text + std::strlen(text));
}

TEST(PublisherViewTest, PublisherKeyIsOpenedForReadingInThe64BitView) {
    ImportReplacement replacement(ImportEntry("advapi32.dll", "RegOpenKeyExW"),
                                  reinterpret_cast<void*>(&RecordingOpen));
    ASSERT_NE(replacement.original(), nullptr) << "RegOpenKeyExW is not imported from advapi32";
    g_passOn = reinterpret_cast<RegOpenKeyExWFunction>(replacement.original());
    g_calls.clear();
    IsPublisherRegistered();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].root, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(g_calls[0].path, Wide(kPublisherKey));
    EXPECT_EQ(g_calls[0].rights, REGSAM(KEY_READ | KEY_WOW64_64KEY));
}

}  // namespace
}  // namespace tv::logsetup
