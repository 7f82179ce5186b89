#pragma once

// Records the registry keys this program opens and the rights it asks for: for the recorder's
// life, the program's import table entry of RegOpenKeyExW (advapi32) points to a recorder that
// passes every call on. A 64-bit program sees the 64-bit registry view with or without
// KEY_WOW64_64KEY, so tests of the view that the 32-bit programs need watch the flags themselves.

#include <windows.h>

#include <string>
#include <vector>

namespace tv::test {

struct RegistryOpen {
    HKEY root;
    std::wstring path;
    REGSAM rights;
};

class RegistryOpenRecorder {
  public:
    RegistryOpenRecorder();
    ~RegistryOpenRecorder();
    RegistryOpenRecorder(const RegistryOpenRecorder&) = delete;
    RegistryOpenRecorder& operator=(const RegistryOpenRecorder&) = delete;

    // False when this program imports no RegOpenKeyExW from advapi32: nothing is recorded.
    bool active() const { return entry_ != nullptr; }
    // The opens since the recorder was made, oldest first.
    const std::vector<RegistryOpen>& opens() const;

  private:
    void** entry_;
    void* original_ = nullptr;
};

}  // namespace tv::test
