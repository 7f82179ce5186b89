#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::platform {

enum class RegistryAccess { Read, All };

// Own: the view of the caller's bitness (a 32-bit program on 64-bit Windows sees the WOW64
// view). Native: the 64-bit view on 64-bit Windows, where the system's own tools write.
// The simulated machine has one view.
enum class RegistryView { Own, Native };

// An open key of HKEY_LOCAL_MACHINE. Keys are only opened, never created: the keys the suite
// uses (SessionData, the LogonUI tile keys, ...) belong to the system. Key paths use "\" and,
// like value names, ignore case. Texts are UTF-8; the registry holds them as UTF-16.
// Every value is read or written in one step: a reader sees the old or the new value.
class RegistryKey {
  public:
    // Nothing when the key does not exist or the access is refused.
    static std::optional<RegistryKey> Open(std::string_view path, RegistryAccess access,
                                           RegistryView view = RegistryView::Own);

    RegistryKey(RegistryKey&&) noexcept;
    RegistryKey& operator=(RegistryKey&&) noexcept;
    ~RegistryKey();

    // A text value read into a buffer of `bufferBytes` bytes, as the registry stores it: UTF-16
    // with its terminating zero. A value that does not fit is missing, never cut. The value
    // type is not tested.
    std::optional<std::string> ReadString(std::string_view name, size_t bufferBytes) const;

    // A value read into an 8-byte buffer (REG_QWORD); a shorter value is zero-extended, a
    // longer one is missing. The value type is not tested.
    std::optional<int64_t> ReadQword(std::string_view name) const;

    // REG_SZ with its terminating zero. False when the key was opened for reading only.
    bool WriteString(std::string_view name, std::string_view value);
    bool WriteQword(std::string_view name, int64_t value);

    // False when the value does not exist or cannot be deleted.
    bool DeleteValue(std::string_view name);

  private:
    struct Handle;
    explicit RegistryKey(std::unique_ptr<Handle> handle);

    // The value's bytes as the registry stores them, when there are at most `maxBytes`.
    std::optional<std::vector<uint8_t>> ReadData(std::string_view name, size_t maxBytes) const;

    std::unique_ptr<Handle> handle_;
};

}  // namespace tv::platform
