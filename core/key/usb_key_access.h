#pragma once

#include <cstdint>

namespace tv {

// The USB port of the keys.
constexpr uint16_t kUsbKeyPort = 85;

// The key operations of the USB-key access library as the programs call them: always on port 85
// and, for operations on a key, with the key access code the caller loaded
// (LoadKeyAccessCode). Keys are numbered from 1 to count(). Results are the library's statuses.
class UsbKeyAccess {
  public:
    explicit UsbKeyAccess(int32_t accessCode) : code_(accessCode) {}

    int16_t init() const;
    int16_t release() const;
    int16_t count() const;
    int32_t serial(uint16_t key) const;
    int16_t readWords(uint32_t* words, uint16_t first, uint16_t count, uint16_t key) const;
    int16_t writeWords(const uint32_t* words, uint16_t first, uint16_t count, uint16_t key) const;
    int16_t encipherBlock(uint32_t block[2], uint16_t key) const;
    int16_t decipherBlock(uint32_t block[2], uint16_t key) const;

  private:
    int32_t code_;
};

}  // namespace tv
