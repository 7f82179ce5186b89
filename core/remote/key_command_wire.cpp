/*
 * Encodes the six key-command payloads and their replies, and decodes them on the other side.
 * Every payload starts with the u16 command code, then fixed fields, then any words as u32 values.
 * Replies start with an s16 result followed by words. ParseKeyCommand mirrors the payload
 * builders, and ReplyResult and ReplyWords mirror ResultReply and ResultWordsReply.
 */
#include "core/remote/key_command_wire.h"

#include "core/remote/wire.h"

namespace tv {
namespace {

void Words(WireWriter& w, std::span<const uint32_t> words) {
    for (uint32_t word : words) {
        w.u32(word);
    }
}

bool ReadWords(WireReader& r, size_t n, std::vector<uint32_t>& words) {
    // The length check comes first, so the word reads below cannot fail and need no test; for
    // example, n = 3 needs 12 bytes.
    if (!r.has(4 * n)) {
        return false;
    }
    words.resize(n);
    for (auto& word : words) {
        r.u32(word);
    }
    return true;
}

}  // namespace

std::vector<uint8_t> KeyInfoPayload(uint16_t index) {
    WireWriter w;
    w.u16(kKeyInfoCommand);
    w.u16(index);
    return std::move(w.result());
}

std::vector<uint8_t> WriteWordsPayload(uint32_t serial, uint16_t first,
                                       std::span<const uint32_t> words) {
    WireWriter w;
    w.u16(kWriteWordsCommand);
    w.u32(serial);
    w.u16(first);
    // The count sent is the span size cut to 16 bits, and ParseKeyCommand then uses it as n.
    w.u16(uint16_t(words.size()));
    Words(w, words);
    return std::move(w.result());
}

std::vector<uint8_t> ReadWordsPayload(uint32_t serial, uint16_t first, uint16_t n) {
    WireWriter w;
    w.u16(kReadWordsCommand);
    w.u32(serial);
    w.u16(first);
    w.u16(n);
    return std::move(w.result());
}

std::vector<uint8_t> DecipherPayload(uint32_t serial, std::span<const uint32_t> words) {
    WireWriter w;
    w.u16(kDecipherCommand);
    w.u32(serial);
    w.u16(uint16_t(words.size()));
    Words(w, words);
    return std::move(w.result());
}

std::vector<uint8_t> CountKeysPayload(uint16_t selector) {
    WireWriter w;
    w.u16(kCountKeysCommand);
    w.u16(selector);
    return std::move(w.result());
}

std::vector<uint8_t> ReleasePayload(int64_t unixSeconds) {
    WireWriter w;
    w.u16(kReleaseCommand);
    w.s64(unixSeconds);
    return std::move(w.result());
}

std::optional<int16_t> ReplyResult(std::span<const uint8_t> plaintext) {
    WireReader r(plaintext);
    int16_t result = 0;
    if (!r.s16(result)) {
        return std::nullopt;
    }
    return result;
}

std::optional<std::vector<uint32_t>> ReplyWords(std::span<const uint8_t> plaintext, size_t n) {
    WireReader r(plaintext);
    int16_t result = 0;
    std::vector<uint32_t> words;
    // The leading result is read only to move past it. Only the words are returned, so the caller
    // reads the result with ReplyResult.
    if (!r.s16(result) || !ReadWords(r, n, words)) {
        return std::nullopt;
    }
    return words;
}

std::optional<KeyCommand> ParseKeyCommand(std::span<const uint8_t> payload) {
    WireReader r(payload);
    KeyCommand c;
    if (!r.u16(c.code)) {
        return std::nullopt;
    }
    // An unknown code leaves ok false, so only the six known commands parse.
    bool ok = false;
    switch (c.code) {
        case kKeyInfoCommand:
            ok = r.u16(c.index);
            break;
        case kWriteWordsCommand:
            // All the words must be present: a write with n = 2 needs 8 more bytes after first and
            // n, or the parse fails.
            ok = r.u32(c.serial) && r.u16(c.first) && r.u16(c.n) && ReadWords(r, c.n, c.words);
            break;
        case kReadWordsCommand:
            ok = r.u32(c.serial) && r.u16(c.first) && r.u16(c.n);
            break;
        case kDecipherCommand:
            ok = r.u32(c.serial) && r.u16(c.n) && ReadWords(r, c.n, c.words);
            break;
        case kCountKeysCommand:
            ok = r.u16(c.selector);
            break;
        case kReleaseCommand:
            ok = r.s64(c.unixSeconds);
            break;
        default:
            break;
    }
    if (!ok) {
        return std::nullopt;
    }
    return c;
}

std::vector<uint8_t> ResultReply(int16_t result) {
    WireWriter w;
    w.s16(result);
    return std::move(w.result());
}

std::vector<uint8_t> ResultWordsReply(int16_t result, std::span<const uint32_t> words) {
    WireWriter w;
    w.s16(result);
    Words(w, words);
    return std::move(w.result());
}

}  // namespace tv
