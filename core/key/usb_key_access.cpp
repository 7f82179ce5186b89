/*
 * Forwards each key operation to the platform USB-key library, adding the fixed port 85 and, for
 * per-key calls, the access code held since construction. Init, release and count need no code.
 * Statuses pass back unchanged, so callers read them as the library defines them.
 */
#include "core/key/usb_key_access.h"

#include "tv/platform/usb_key.h"

namespace tv {

int16_t UsbKeyAccess::init() const {
    return platform::KeyInit();
}

int16_t UsbKeyAccess::release() const {
    return platform::KeyRelease();
}

int16_t UsbKeyAccess::count() const {
    return platform::KeyCount(kUsbKeyPort);
}

int32_t UsbKeyAccess::serial(uint16_t key) const {
    return platform::KeySerial(code_, key, kUsbKeyPort);
}

// first is a word number such as those in key_memory_map.h; for example, slot 2 starts at word 513
// + 64 = 577.
int16_t UsbKeyAccess::readWords(uint32_t* words, uint16_t first, uint16_t count,
                                uint16_t key) const {
    return platform::KeyReadWords(code_, words, first, count, key, kUsbKeyPort);
}

int16_t UsbKeyAccess::writeWords(const uint32_t* words, uint16_t first, uint16_t count,
                                 uint16_t key) const {
    return platform::KeyWriteWords(code_, words, first, count, key, kUsbKeyPort);
}

int16_t UsbKeyAccess::encipherBlock(uint32_t block[2], uint16_t key) const {
    return platform::KeyEncipherBlock(code_, block, key, kUsbKeyPort);
}

int16_t UsbKeyAccess::decipherBlock(uint32_t block[2], uint16_t key) const {
    return platform::KeyDecipherBlock(code_, block, key, kUsbKeyPort);
}

}  // namespace tv
