#pragma once

#include <cstdint>

namespace tv {

// Word numbers of the USB key's memory (32-bit words, little-endian in a run of bytes).
constexpr uint16_t kPinMaxWord = 9;       // words 9-10: maximum wrong-PIN count, enciphered
constexpr uint16_t kPinCounterWord = 11;  // words 11-12: wrong-PIN counter, enciphered
constexpr uint16_t kIdentityWord = 100;   // words 100-113: the key's identity text
constexpr uint16_t kIdentityWords = 14;
constexpr uint16_t kCredentialWord = 114;  // words 114-385: all zero on a blank key
constexpr uint16_t kCredentialWords = 272;
constexpr uint16_t kFirstSlotWord = 513;  // Data slot n (1..8) at 513 + 64 (n - 1)
constexpr uint16_t kSlotWords = 64;
constexpr uint16_t kSlotCount = 8;
constexpr uint16_t kKeyMemoryEnd = kFirstSlotWord + kSlotWords * kSlotCount;  // one past the last

constexpr uint16_t SlotWord(int slot) {
    return uint16_t(kFirstSlotWord + kSlotWords * (slot - 1));
}

}  // namespace tv
