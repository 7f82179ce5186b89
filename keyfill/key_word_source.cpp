/*
 * Implements the two word sources. The local one builds a UsbKeyAccess from the stored access code
 * on each call, and the remote one forwards to the session with the serial. Reads and writes count
 * as done only when the full count is reported. Without an access code or a session they fail
 * without touching any key.
 */
#include "keyfill/key_word_source.h"

#include "core/key/usb_key_access.h"
#include "core/remote/remote_token_session.h"

namespace tv {

bool LocalKeyWords::read(uint16_t first, uint32_t* words, uint16_t count) {
    return accessCode_ &&
           UsbKeyAccess(*accessCode_).readWords(words, first, count, keyNumber_) == count;
}

bool LocalKeyWords::write(uint16_t first, const uint32_t* words, uint16_t count) {
    return accessCode_ &&
           UsbKeyAccess(*accessCode_).writeWords(words, first, count, keyNumber_) == count;
}

void LocalKeyWords::decipher(std::array<uint32_t, kKeyCipheredWords>& words) {
    if (!accessCode_) {
        return;
    }
    const UsbKeyAccess keys(*accessCode_);
    // Steps two words at a time, one 8-byte block per call, so 48 words make 24 calls. It stops at
    // the first block the library reports as failed, which leaves the later blocks still
    // enciphered.
    for (size_t block = 0; block < words.size(); block += 2) {
        if (keys.decipherBlock(&words[block], keyNumber_) <= 0) {
            return;
        }
    }
}

bool RemoteKeyWords::read(uint16_t first, uint32_t* words, uint16_t count) {
    return session_ != nullptr &&
           session_->readFields(serial_, first, words, int16_t(count)) == int16_t(count);
}

bool RemoteKeyWords::write(uint16_t first, const uint32_t* words, uint16_t count) {
    return session_ != nullptr &&
           session_->writeFields(serial_, first, words, int16_t(count)) == int16_t(count);
}

void RemoteKeyWords::decipher(std::array<uint32_t, kKeyCipheredWords>& words) {
    // The session's result is dropped because the interface reports no outcome.
    if (session_ != nullptr) {
        session_->decipherOnKey(serial_, words.data(), int16_t(words.size()));
    }
}

}  // namespace tv
