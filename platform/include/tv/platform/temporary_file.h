#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tv::platform {

// A new file with a unique name beginning with a prefix in the user's temporary folder
// (GetTempPathW and GetTempFileNameW; simulated machine: $TV_MACHINE/temp). The object owns
// the file: it is deleted when the object ends, on every path.
class TemporaryFile {
  public:
    // Makes the file and opens it for writing, shared with nobody. Nothing when the folder or
    // a unique name is not available or the file cannot be opened; what was made is deleted.
    static std::optional<TemporaryFile> Create(std::string_view prefix);

    TemporaryFile(TemporaryFile&&) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) noexcept;
    ~TemporaryFile();

    // Full path (UTF-8).
    const std::string& path() const;

    // Writes `content` as the whole file, then holds the file open for reading, shared for
    // reading only, until the object ends, so that no other process can change, replace or
    // delete it meanwhile. The content is read back through the held handle and must be what
    // was written. False when the write, the hold or the check fails.
    bool WriteAndHold(std::string_view content);

  private:
    struct Handle;
    explicit TemporaryFile(std::unique_ptr<Handle> handle);

    std::unique_ptr<Handle> handle_;
};

}  // namespace tv::platform
