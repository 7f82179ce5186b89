/*
 * Parses, decrypts and classifies one key notice. LocateKeyNotice returns the IV and cipher text
 * as views into the caller's read buffer, so they are valid only while that buffer is.
 * OpenKeyNotice copies them into buffers, decrypts under the key LoadNoticeKey reads and maps the
 * plaintext to a NoticeWord.
 */
#include "signal/key_notice.h"

#include <algorithm>
#include <string_view>

#include "core/crypto/aes_cbc_cipher.h"
#include "core/crypto/secure_wipe.h"
#include "core/remote/wire.h"
#include "tv/platform/installation_settings.h"

namespace tv {
namespace {

constexpr size_t kNoticeIvSize = 16;

// The match is byte by byte with no terminator, so bytes after the word do not matter.
bool BeginsWith(std::span<const uint8_t> plaintext, std::string_view word) {
    return plaintext.size() >= word.size() &&
           std::equal(word.begin(), word.end(), plaintext.begin(),
                      [](char w, uint8_t p) { return uint8_t(w) == p; });
}

}  // namespace

// Example: header 8 and a 40-byte read leave 32 bytes; the u32, IV and s32 use 24, so n may be at
// most 8. A negative n is refused before the size_t cast.
std::optional<KeyNotice> LocateKeyNotice(std::span<const uint8_t> read, size_t header) {
    if (read.size() < header) {
        return std::nullopt;
    }
    WireReader r(read.subspan(header));
    uint32_t ignored = 0;
    int32_t n = 0;
    KeyNotice notice;
    if (!r.u32(ignored) || !r.bytes(kNoticeIvSize, notice.iv) || !r.s32(n) || n < 0 ||
        !r.bytes(size_t(n), notice.cipherText)) {
        return std::nullopt;
    }
    return notice;
}

NoticeWord ClassifyPlaintext(std::span<const uint8_t> plaintext) {
    if (BeginsWith(plaintext, "connected")) {
        return NoticeWord::Connected;
    }
    if (BeginsWith(plaintext, "disconnected")) {
        return NoticeWord::Disconnected;
    }
    if (BeginsWith(plaintext, "RDTDisconnected")) {
        return NoticeWord::RDTDisconnected;
    }
    return NoticeWord::None;
}

NoticeWord OpenKeyNotice(const KeyNotice& notice, const ByteBuffer& key) {
    ByteBuffer iv, cipherText, plaintext;
    if (!iv.assign(uint32_t(notice.iv.size()), notice.iv.data()) ||
        !cipherText.assign(uint32_t(notice.cipherText.size()), notice.cipherText.data())) {
        return NoticeWord::None;
    }
    AesCbcCipher cipher(key, iv);
    if (!cipher.crypt(1, cipherText, plaintext)) {
        return NoticeWord::None;
    }
    return ClassifyPlaintext({plaintext.data(), plaintext.length()});
}

bool LoadNoticeKey(ByteBuffer& key) {
    auto bytes = platform::ReadSettingBytes(kNoticeKeySetting, kNoticeKeySize);
    if (!bytes) {
        return false;
    }
    const bool assigned = key.assign(uint32_t(bytes->size()), bytes->data());
    // The setting's copy is wiped whether or not the assign succeeded.
    SecureWipe(bytes->data(), uint32_t(bytes->size()));
    return assigned;
}

}  // namespace tv
