/*
 * Implements the key commands of the remote token session, each as one sealed exchange whose reply
 * plaintext is decoded with the key-command wire helpers. The write, read and decipher calls share
 * one status mapping: 0 when nothing was sent or n is negative, -1 when the exchange failed or the
 * reply is too short, and otherwise the peer's result.
 */
#include <algorithm>

#include "core/remote/key_command_wire.h"
#include "core/remote/remote_token_session.h"
#include "tv/platform/clock.h"

namespace tv {
namespace {

std::span<const uint8_t> Bytes(const ByteBuffer& buffer) {
    return {buffer.data(), buffer.length()};
}

}  // namespace

uint16_t RemoteTokenSession::getTokenCount(uint16_t selector) {
    ByteBuffer plaintext;
    if (exchange(CountKeysPayload(selector), plaintext) != Exchange::Answered) {
        return 0;
    }
    auto count = ReplyResult(Bytes(plaintext));
    // A missing or short reply gives 0 keys, the same as a failed exchange.
    return count ? uint16_t(*count) : 0;
}

int RemoteTokenSession::getTokenInfo(uint16_t index, TokenInfoRecord& record) {
    ByteBuffer plaintext;
    if (exchange(KeyInfoPayload(index), plaintext) != Exchange::Answered) {
        return 0;
    }
    auto parsed = ParseTokenInfoRecord(Bytes(plaintext));
    if (!parsed) {
        return 0;
    }
    record = *parsed;
    return 1;
}

int16_t RemoteTokenSession::writeFields(uint32_t serial, uint16_t first, const uint32_t* words,
                                        int16_t n) {
    if (n < 0) {
        return 0;
    }
    ByteBuffer plaintext;
    // words must point to at least n words; n was checked to be non-negative above, so the span
    // size cannot wrap.
    switch (exchange(WriteWordsPayload(serial, first, std::span(words, size_t(n))), plaintext)) {
        case Exchange::NotSent:
            return 0;
        case Exchange::Failed:
            return -1;
        case Exchange::Answered:
            break;
    }
    return ReplyResult(Bytes(plaintext)).value_or(-1);
}

int16_t RemoteTokenSession::readFields(uint32_t serial, uint16_t first, uint32_t* words,
                                       int16_t n) {
    if (n < 0) {
        return 0;
    }
    ByteBuffer plaintext;
    switch (exchange(ReadWordsPayload(serial, first, uint16_t(n)), plaintext)) {
        case Exchange::NotSent:
            return 0;
        case Exchange::Failed:
            return -1;
        case Exchange::Answered:
            break;
    }
    auto count = ReplyResult(Bytes(plaintext));
    if (!count) {
        return -1;
    }
    // Words are copied out only when the peer's result equals the requested count. A smaller count
    // is returned with the array untouched; for example, asking for 4 and getting 2 leaves the
    // array as it was.
    if (*count == n) {
        auto read = ReplyWords(Bytes(plaintext), size_t(n));
        if (!read) {
            return -1;
        }
        std::copy(read->begin(), read->end(), words);
    }
    return *count;
}

int16_t RemoteTokenSession::decipherOnKey(uint32_t serial, uint32_t* words, int16_t n) {
    if (n < 0) {
        return 0;
    }
    ByteBuffer plaintext;
    switch (exchange(DecipherPayload(serial, std::span(words, size_t(n))), plaintext)) {
        case Exchange::NotSent:
            return 0;
        case Exchange::Failed:
            return -1;
        case Exchange::Answered:
            break;
    }
    auto result = ReplyResult(Bytes(plaintext));
    if (!result) {
        return -1;
    }
    // Only a positive result carries deciphered words, and they replace the input words in place.
    if (*result > 0) {
        auto deciphered = ReplyWords(Bytes(plaintext), size_t(n));
        if (!deciphered) {
            return -1;
        }
        std::copy(deciphered->begin(), deciphered->end(), words);
    }
    return *result;
}

int RemoteTokenSession::release() {
    ByteBuffer unused;
    // Release checks only the reply's leading status and opens no sealed reply.
    return exchange(ReleasePayload(platform::UnixTimeSeconds()), unused, true) == Exchange::Answered
               ? 1
               : 0;
}

}  // namespace tv
