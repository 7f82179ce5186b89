#pragma once

#include <cstdint>

namespace tv::platform {

// The USB-key access library (keys of USB vendor 0x0E50, product 0x0002). Results are signed
// statuses, negative for errors. Keys are numbered from 1 to KeyCount(port); the USB port is 85.
// Every operation on a key takes the installation's key access code. Calls may overlap between
// processes and threads.
//
// Windows: the library DLL beside the executable, loaded on first use (our stand-in in
// standins/usbkey); every operation fails with kKeyNoLibrary when it cannot be loaded.
// Simulated machine: the keys that `tvmachine key plug` put on the machine.

constexpr int16_t kKeyNoLibrary = -100;

int16_t KeyInit();
int16_t KeyRelease();
int16_t KeyCount(uint16_t port);

// The key's 32-bit serial number; 0 or less: no usable key there.
int32_t KeySerial(int32_t code, uint16_t key, uint16_t port);

// Words of key memory; the result is the number of words moved.
int16_t KeyReadWords(int32_t code, uint32_t* words, uint16_t first, uint16_t count, uint16_t key,
                     uint16_t port);
int16_t KeyWriteWords(int32_t code, const uint32_t* words, uint16_t first, uint16_t count,
                      uint16_t key, uint16_t port);

// One 8-byte block (two words) enciphered or deciphered in place by the key's own cipher;
// greater than 0 on success. Deciphering undoes enciphering on the same key.
int16_t KeyEncipherBlock(int32_t code, uint32_t block[2], uint16_t key, uint16_t port);
int16_t KeyDecipherBlock(int32_t code, uint32_t block[2], uint16_t key, uint16_t port);

}  // namespace tv::platform
