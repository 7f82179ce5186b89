#pragma once

// One key of keyfill's key list: a key on this machine's USB port, reached by its key number,
// or a key at the remote-desktop client, reached by its serial number through the manager's
// remote token session. Each operation reads the key's memory anew (key_memory.h).

#include <cstdint>

#include "core/remote/token_info_record.h"

namespace tv {

class TokenManager;

class KeyToken {
  public:
    // A key on this machine; tests its credential area at once.
    KeyToken(TokenManager& owner, uint16_t keyNumber, uint32_t serial);
    // A key at the client, as its key info describes it; makes no request.
    KeyToken(TokenManager& owner, const TokenInfoRecord& record);
    KeyToken(const KeyToken&) = delete;
    KeyToken& operator=(const KeyToken&) = delete;

    // Slot n (1..8) with the NUL-terminated PIN: 1 with the text in the first 192 bytes of the
    // caller's 256-byte `text` and its length in `length`; 0 on failure.
    int ReadSlot(int slot, const char* pin, uint8_t* text, uint32_t& length);
    // 0 on failure, 1 for a slot already all zero, 2 after wiping it.
    int WipeSlot(int slot);
    int32_t MaxPinFailures();
    int CountPinFailure(int32_t& previous);
    int ResetPinFailures();
    // 1 when the credential area is all zero, else 0; also stored in `blank`.
    int IsBlank();

    uint32_t serial() const { return serial_; }
    int blank() const { return blank_; }
    int remote() const { return remote_; }
    uint16_t keyNumber() const { return keyNumber_; }

  private:
    template <typename Operation>
    auto onMemory(Operation operation);

    TokenManager& owner_;
    uint32_t serial_;
    uint16_t keyNumber_;
    int blank_ = 0;
    int remote_ = 0;
};

}  // namespace tv
