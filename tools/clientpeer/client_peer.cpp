/*
 * Plays the client end of a session's channel. A request whose leading session field is 0 goes to
 * login, which agrees an ECC key with the caller, enciphers the challenge with the app login key
 * and stores the session key under a fresh id. Any other request goes to sealed, which finds that
 * key, deciphers a key command with AES-CBC, runs it on the client's key store and enciphers the
 * result back. The fault chosen at construction bends one step of this, and notice builds a
 * message keyed by the NoticeChannelKey setting.
 */
#include "client_peer.h"

#include <algorithm>

#include "core/crypto/aes_cbc_cipher.h"
#include "core/crypto/ecc_key_pair.h"
#include "core/crypto/random_bytes.h"
#include "core/crypto/secure_wipe.h"
#include "core/crypto/xtea.h"
#include "core/key/key_memory_map.h"
#include "core/remote/app_login_key.h"
#include "core/remote/app_login_wire.h"
#include "core/remote/sealed_envelope_wire.h"
#include "core/remote/token_info_record.h"
#include "core/remote/wire.h"
#include "tv/platform/installation_settings.h"

namespace tv::peer {
namespace {

using standin::SimulatedKey;

constexpr int16_t kFailStatus = 1;
constexpr size_t kMaxSessions = 64;
constexpr size_t kNoticeKeySize = 32;
constexpr char kNoticeKeySetting[] = "NoticeChannelKey";

bool Assign(ByteBuffer& buffer, std::span<const uint8_t> bytes) {
    return buffer.assign(uint32_t(bytes.size()), bytes.data());
}

std::span<const uint8_t> Bytes(const ByteBuffer& buffer) {
    return {buffer.data(), buffer.length()};
}

// The key's identity text (words 100-113), up to its first zero byte.
std::string IdentityText(const SimulatedKey& key) {
    std::string text;
    for (uint16_t w = 0; w < kIdentityWords; ++w) {
        for (int b = 0; b < 4; ++b) {
            // Bytes are taken low byte first: a word 0x00636261 gives "abc" and then ends the
            // text.
            char c = char(key.memory[kIdentityWord + w] >> (8 * b));
            if (c == '\0') {
                return text;
            }
            text.push_back(c);
        }
    }
    return text;
}

// True when every one of the kCredentialWords words from kCredentialWord is zero; run reports this
// as 1 in the token record.
bool CredentialBlank(const SimulatedKey& key) {
    auto begin = key.memory.begin() + kCredentialWord;
    return std::all_of(begin, begin + kCredentialWords, [](uint32_t w) { return w == 0; });
}

}  // namespace

std::optional<PeerFault> ParsePeerFault(std::string_view name) {
    static const std::pair<std::string_view, PeerFault> kNames[] = {
        {"none", PeerFault::None},
        {"refuse-login", PeerFault::RefuseLogin},
        {"plain-echo", PeerFault::PlainEcho},
        {"zero-session", PeerFault::ZeroSession},
        {"lying-key-length", PeerFault::LyingKeyLength},
        {"fail-status", PeerFault::FailStatus},
        {"lying-length", PeerFault::LyingLength},
        {"short-plaintext", PeerFault::ShortPlaintext},
        {"silent", PeerFault::Silent},
    };
    for (const auto& [text, fault] : kNames) {
        if (text == name) {
            return fault;
        }
    }
    return std::nullopt;
}

// Session ids start at session * 1000 + 1, so session 3 hands out 3001, then 3002 and so on.
ClientPeer::ClientPeer(uint32_t session, PeerFault fault)
    : session_(session),
      fault_(fault),
      keys_(machine::KeyStore::Client(session)),
      nextSessionId_(session * 1000 + 1) {}

std::optional<std::vector<uint8_t>> ClientPeer::answer(std::span<const uint8_t> request) {
    // Silent sends no reply at all, before the request is even read.
    if (fault_ == PeerFault::Silent) {
        return std::nullopt;
    }
    WireReader r(request);
    uint32_t sessionField = 0;
    if (!r.u32(sessionField)) {
        return std::nullopt;
    }
    return sessionField == 0 ? login(request) : sealed(request);
}

std::optional<std::vector<uint8_t>> ClientPeer::login(std::span<const uint8_t> request) {
    auto parsed = ParseAppLoginRequest(request);
    auto appLoginKey = LoadAppLoginKey();
    // A request that does not parse, or a missing app login key, gets no reply rather than a
    // status.
    if (!parsed || !appLoginKey) {
        return std::nullopt;
    }
    EccKeyPair pair;
    ByteBuffer ownBlob, theirBlob, sessionKey;
    if (!pair.generate(kEccP521Bits) || !pair.exportPublicBlob(ownBlob) ||
        !Assign(theirBlob, parsed->publicBlob) || !pair.deriveSessionKey(theirBlob, sessionKey)) {
        return std::nullopt;
    }
    Challenge echo = parsed->challenge;
    // The echo is the challenge enciphered in place with XTEA under the app login key; PlainEcho
    // sends it back as received.
    if (fault_ != PeerFault::PlainEcho) {
        XteaEncipherBytes(echo.data(), appLoginKey->data());
    }
    SecureWipe(appLoginKey->data(), uint32_t(appLoginKey->size()));

    // ZeroSession answers with id 0 and stores no key, and a later request carrying 0 is routed to
    // login again.
    uint32_t id = fault_ == PeerFault::ZeroSession ? 0 : nextSessionId_++;
    if (id != 0) {
        // Once kMaxSessions (64) keys are held, the first stored one is dropped to make room.
        if (sessionKeys_.size() >= kMaxSessions) {
            sessionKeys_.erase(sessionKeys_.begin());
        }
        auto key = Bytes(sessionKey);
        sessionKeys_[id].assign(key.begin(), key.end());
    }
    SecureWipe(sessionKey.data(), sessionKey.length());
    // RefuseLogin changes only the status, to -1; the id and the key are still stored.
    int16_t status = fault_ == PeerFault::RefuseLogin ? int16_t(-1) : int16_t(0);
    auto answer = BuildAppLoginAnswer(status, id, Bytes(ownBlob), echo);
    if (fault_ == PeerFault::LyingKeyLength) {
        answer[6] = uint8_t(kP521BlobSize + 20);
    }
    return answer;
}

std::optional<std::vector<uint8_t>> ClientPeer::sealed(std::span<const uint8_t> request) {
    auto parsed = ParseSealedRequest(request);
    if (!parsed) {
        return std::nullopt;
    }
    auto session = sessionKeys_.find(parsed->sessionId);
    // An unknown session id gets kFailStatus with an empty body.
    if (session == sessionKeys_.end()) {
        return BuildSealedReply(kFailStatus, {});
    }
    ByteBuffer key, iv, cipherText, payload, replyText;
    Assign(key, session->second);
    Assign(iv, parsed->iv);
    Assign(cipherText, parsed->cipherText);
    AesCbcCipher cipher(key, iv);
    // The ByteBuffer copy of the session key is wiped once the cipher has been built from it.
    SecureWipe(key.data(), key.length());
    auto command =
        cipher.crypt(1, cipherText, payload) ? ParseKeyCommand(Bytes(payload)) : std::nullopt;
    // FailStatus fails every sealed request that gets this far, whatever its command.
    if (!command || fault_ == PeerFault::FailStatus) {
        return BuildSealedReply(kFailStatus, {});
    }
    auto plaintext = run(*command);
    if (!plaintext) {
        return BuildSealedReply(kFailStatus, {});
    }
    // Release still goes through run, but its reply is status 0 with no enciphered body.
    if (command->code == kReleaseCommand) {
        return BuildSealedReply(0, {});
    }
    if (fault_ == PeerFault::ShortPlaintext && !plaintext->empty()) {
        plaintext->pop_back();
    }
    ByteBuffer plain;
    Assign(plain, *plaintext);
    // The reply is enciphered with mode 0 on the same cipher object that deciphered the request.
    if (!cipher.crypt(0, plain, replyText)) {
        return BuildSealedReply(kFailStatus, {});
    }
    auto reply = BuildSealedReply(0, Bytes(replyText));
    if (fault_ == PeerFault::LyingLength) {
        // C' one block beyond the bytes that follow, whatever its low byte.
        const uint32_t lying = replyText.length() + uint32_t(kAesBlockSize);
        // Bytes 2 to 5 take the length low byte first: for 32 bytes of reply text they claim 32 +
        // kAesBlockSize.
        for (size_t i = 0; i < 4; ++i) {
            reply[2 + i] = uint8_t(lying >> (8 * i));
        }
    }
    return reply;
}

int ClientPeer::keyNumber(uint32_t serial) const {
    return keys_.numberOf(serial);
}

std::optional<std::vector<uint8_t>> ClientPeer::run(const KeyCommand& command) {
    switch (command.code) {
        case kCountKeysCommand:
            return ResultReply(int16_t(keys_.count()));
        case kKeyInfoCommand: {
            // command.index counts from 0 and key numbers from 1, so index 0 is key 1.
            auto key = keys_.key(command.index + 1);
            if (!key) {
                return std::nullopt;
            }
            TokenInfoRecord record{key->serial, command.index, CredentialBlank(*key) ? 1 : 0};
            auto wire = BuildTokenInfoWire(record, IdentityText(*key));
            return std::vector<uint8_t>(wire.begin(), wire.end());
        }
        case kReadWordsCommand: {
            auto key = keys_.key(keyNumber(command.serial));
            if (!key) {
                return ResultReply(-1);
            }
            // As many of the words asked for as the memory holds.
            uint32_t end =
                std::min<uint32_t>(uint32_t(command.first) + command.n, standin::kKeyMemoryWords);
            // With first = kKeyMemoryWords - 2 and n = 5, end is kKeyMemoryWords and 2 words are
            // read; a first at or past the end reads 0 words.
            uint16_t count = end > command.first ? uint16_t(end - command.first) : 0;
            std::vector<uint32_t> words(count);
            standin::ReadKeyWords(*key, words.data(), command.first, count);
            return ResultWordsReply(int16_t(count), words);
        }
        case kWriteWordsCommand: {
            // result stays -1 unless update runs the lambda, which returns true only when
            // WriteKeyWords gives a non-negative result.
            int16_t result = -1;
            keys_.update(keyNumber(command.serial), [&](SimulatedKey& key) {
                result =
                    standin::WriteKeyWords(key, command.words.data(), command.first, command.n);
                return result >= 0;
            });
            return ResultReply(result);
        }
        case kDecipherCommand: {
            auto key = keys_.key(keyNumber(command.serial));
            std::vector<uint32_t> words = command.words;
            if (!key) {
                // When the serial finds no key, the words go back unchanged with result 0.
                return ResultWordsReply(0, words);
            }
            // Words are deciphered in place two at a time; an odd last word is left as sent.
            for (size_t i = 0; i + 1 < words.size(); i += 2) {
                standin::DecipherOnKey(*key, &words[i]);
            }
            return ResultWordsReply(1, words);
        }
        case kReleaseCommand:
            // An empty result, which sealed treats as success for Release.
            return std::vector<uint8_t>{};
        default:
            return std::nullopt;
    }
}

std::optional<std::vector<uint8_t>> ClientPeer::notice(std::string_view word) const {
    return notice(std::span(reinterpret_cast<const uint8_t*>(word.data()), word.size()), {});
}

std::optional<std::vector<uint8_t>> ClientPeer::notice(std::span<const uint8_t> plaintext,
                                                       const NoticeForm& form) const {
    auto noticeKey = platform::ReadSettingBytes(kNoticeKeySetting, kNoticeKeySize);
    uint8_t ivBytes[kSealIvSize];
    if (!noticeKey || !RandomBytes(ivBytes, sizeof ivBytes)) {
        return std::nullopt;
    }
    if (form.wrongKey) {
        // wrongKey inverts every key byte, so the message is sealed under a key the receiver does
        // not hold.
        for (uint8_t& byte : *noticeKey) {
            byte = uint8_t(~byte);
        }
    }
    ByteBuffer key, iv, plain, cipherText;
    Assign(key, *noticeKey);
    SecureWipe(noticeKey->data(), uint32_t(noticeKey->size()));
    Assign(iv, ivBytes);
    Assign(plain, plaintext);
    AesCbcCipher cipher(key, iv);
    SecureWipe(key.data(), key.length());
    if (!cipher.crypt(0, plain, cipherText)) {
        return std::nullopt;
    }
    WireWriter w;
    w.u32(session_);
    w.bytes(ivBytes);
    // form.length, when given, replaces the true cipher text length; the field follows the session
    // and IV and comes before the cipher text.
    w.s32(form.length.value_or(int32_t(cipherText.length())));
    w.bytes(Bytes(cipherText));
    return std::move(w.result());
}

}  // namespace tv::peer
