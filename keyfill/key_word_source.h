#pragma once

// Where a token's memory words come from: the USB-key access library for a key on this
// machine, the remote token session for a key at the remote-desktop client. The key-data
// operations (key_memory.h) run over either, and the fuzz target over a fake one.

#include <cstdint>
#include <optional>

#include "keyfill/key_memory_format.h"

namespace tv {

class RemoteTokenSession;

class KeyWordSource {
  public:
    virtual ~KeyWordSource() = default;
    // True only when all `count` words were read; `words` is used only then.
    virtual bool read(uint16_t first, uint32_t* words, uint16_t count) = 0;
    // True only when all `count` words were written.
    virtual bool write(uint16_t first, const uint32_t* words, uint16_t count) = 0;
    // The key's own cipher deciphers the 24 blocks in place; the outcome is not reported.
    virtual void decipher(std::array<uint32_t, kKeyCipheredWords>& words) = 0;
};

// A key on port 85 of this machine, by its key number; without an access code every access
// fails.
class LocalKeyWords final : public KeyWordSource {
  public:
    LocalKeyWords(std::optional<int32_t> accessCode, uint16_t keyNumber)
        : accessCode_(accessCode), keyNumber_(keyNumber) {}
    bool read(uint16_t first, uint32_t* words, uint16_t count) override;
    bool write(uint16_t first, const uint32_t* words, uint16_t count) override;
    void decipher(std::array<uint32_t, kKeyCipheredWords>& words) override;

  private:
    std::optional<int32_t> accessCode_;
    uint16_t keyNumber_;
};

// A key at the remote-desktop client, by its serial number; a missing session fails every
// access.
class RemoteKeyWords final : public KeyWordSource {
  public:
    RemoteKeyWords(RemoteTokenSession* session, uint32_t serial)
        : session_(session), serial_(serial) {}
    bool read(uint16_t first, uint32_t* words, uint16_t count) override;
    bool write(uint16_t first, const uint32_t* words, uint16_t count) override;
    void decipher(std::array<uint32_t, kKeyCipheredWords>& words) override;

  private:
    RemoteTokenSession* session_;
    uint32_t serial_;
};

}  // namespace tv
