#pragma once

// One key notice of the client-side peer as a read of the key-notice channel delivers it,
// `header` bytes in (the channel header, 8 on Windows 8 and later, else 0), little-endian:
//   u32 ignored, 16 bytes IV, s32 n, n bytes AES-256-CBC cipher text under NoticeChannelKey.
// The plaintext is a word recognised by its beginning, case-sensitively.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/crypto/byte_buffer.h"

namespace tv {

constexpr size_t kNoticeKeySize = 32;
constexpr char kNoticeKeySetting[] = "NoticeChannelKey";

enum class NoticeWord { None, Connected, Disconnected, RDTDisconnected };

struct KeyNotice {
    std::span<const uint8_t> iv;
    std::span<const uint8_t> cipherText;
};

// The notice within the bytes read; nothing when its length field breaks
// 0 <= n and header + 24 + n <= bytes read.
std::optional<KeyNotice> LocateKeyNotice(std::span<const uint8_t> read, size_t header);

// "connected", "disconnected", "RDTDisconnected", tested in this order: the first word the
// plaintext begins with decides; anything else is None.
NoticeWord ClassifyPlaintext(std::span<const uint8_t> plaintext);

// Decrypts the notice under `key` and classifies it; None when it cannot be decrypted.
NoticeWord OpenKeyNotice(const KeyNotice& notice, const ByteBuffer& key);

// The installation's NoticeChannelKey, read anew at each call; false when it is not set.
bool LoadNoticeKey(ByteBuffer& key);

}  // namespace tv
