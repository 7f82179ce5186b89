/*
 * Runs each key-data operation on a KeyMemory built for that one call, over the word source that
 * matches the token's kind. A remote token goes through the manager's remote session by serial
 * number, and a local one through the USB access code by key number. Both kinds use the manager's
 * settings and access code. Apart from the blank flag, nothing read from the key is kept between
 * calls.
 */
#include "keyfill/key_token.h"

#include "keyfill/key_memory.h"
#include "keyfill/token_manager.h"

namespace tv {

KeyToken::KeyToken(TokenManager& owner, uint16_t keyNumber, uint32_t serial)
    : owner_(owner), serial_(serial), keyNumber_(keyNumber) {
    // Reads the key at once, so blank() holds a value read from the key from construction on.
    IsBlank();
}

// Takes the serial, index and blank flag from the record as they stand and contacts no one.
KeyToken::KeyToken(TokenManager& owner, const TokenInfoRecord& record)
    : owner_(owner),
      serial_(record.serial),
      keyNumber_(record.index),
      blank_(record.blank),
      remote_(1) {}

template <typename Operation>
auto KeyToken::onMemory(Operation operation) {
    const KeyMemorySettings* settings = owner_.keyMemorySettings();
    if (remote_ == 1) {
        RemoteKeyWords words(owner_.remoteSession(), serial_);
        KeyMemory memory(words, serial_, settings, owner_.keyAccessCode());
        return operation(memory);
    }
    LocalKeyWords words(owner_.keyAccessCode(), keyNumber_);
    KeyMemory memory(words, serial_, settings, owner_.keyAccessCode());
    return operation(memory);
}

int KeyToken::ReadSlot(int slot, const char* pin, uint8_t* text, uint32_t& length) {
    return onMemory([&](KeyMemory& memory) { return memory.ReadSlot(slot, pin, text, length); });
}

int KeyToken::WipeSlot(int slot) {
    return onMemory([&](KeyMemory& memory) { return memory.WipeSlot(slot); });
}

int32_t KeyToken::MaxPinFailures() {
    return onMemory([](KeyMemory& memory) { return memory.MaxPinFailures(); });
}

int KeyToken::CountPinFailure(int32_t& previous) {
    return onMemory([&](KeyMemory& memory) { return memory.CountPinFailure(previous); });
}

int KeyToken::ResetPinFailures() {
    return onMemory([](KeyMemory& memory) { return memory.ResetPinFailures(); });
}

int KeyToken::IsBlank() {
    // Refreshes the cached flag that blank() returns.
    blank_ = onMemory([](KeyMemory& memory) { return memory.IsBlank(); });
    return blank_;
}

}  // namespace tv
