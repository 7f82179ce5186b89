/*
 * Runs the client side of the remote token session over the channel. The constructor makes a P-521
 * key pair and the channel. appLogin sends the public blob and a random challenge unsealed, checks
 * the peer's echo against AppLoginKey, and derives the session key and id. After that, each
 * exchange seals a key-command payload under that key with a fresh IV, sends it, and opens the
 * sealed reply. The key and id are shared under loginMutex_, and the channel is opened and closed
 * around each exchange.
 */
#include "core/remote/remote_token_session.h"

#include <cstdio>

#include "core/crypto/random_bytes.h"
#include "core/crypto/secure_wipe.h"
#include "core/crypto/xtea.h"
#include "core/remote/app_login_key.h"
#include "core/remote/app_login_wire.h"
#include "core/remote/key_command_wire.h"
#include "core/remote/sealed_envelope_wire.h"
#include "tv/platform/windows_version.h"

namespace tv {
namespace {

void Wipe(ByteBuffer& buffer) {
    SecureWipe(buffer.data(), buffer.length());
}

// The peer proves it holds AppLoginKey by returning the challenge enciphered under it.
bool EchoProvesKey(Challenge echo, const Challenge& challenge) {
    auto key = LoadAppLoginKey();
    if (!key) {
        return false;
    }
    // The echo is taken by value, so deciphering it in place leaves the parsed answer untouched.
    // The key is wiped before the comparison.
    XteaDecipherBytes(echo.data(), key->data());
    SecureWipe(key->data(), uint32_t(key->size()));
    return echo == challenge;
}

}  // namespace

RemoteTokenSession::RemoteTokenSession(ExchangeMutexOwner mutexOwner, ChannelTimings timings)
    : mutexOwner_(mutexOwner), keyPair_(std::make_unique<EccKeyPair>()) {
    // If key generation or export fails, no channel is made, so appLogin later returns 0 and every
    // exchange returns NotSent.
    if (!keyPair_->generate(kEccP521Bits) || !keyPair_->exportPublicBlob(m_pubkey_)) {
        return;
    }
    const char* name = platform::IsWindows8OrLater() ? "Tolvane2" : "tolvn32";
    // With Session ownership, the channel gets the named exchange mutex, or none when creating it
    // failed. With Channel ownership, the channel is built without one and the destructor closes
    // it.
    if (mutexOwner_ == ExchangeMutexOwner::Session) {
        sessionMutex_ = platform::NamedMutex::Create(kExchangeMutexName);
        pChannel_ =
            std::make_unique<RDTChannel>(name, sessionMutex_ ? &*sessionMutex_ : nullptr, timings);
    } else {
        pChannel_ = std::make_unique<RDTChannel>(name, timings);
    }
}

RemoteTokenSession::~RemoteTokenSession() {
    if (pChannel_ && mutexOwner_ == ExchangeMutexOwner::Channel) {
        pChannel_->close();
    }
    pChannel_.reset();
    Wipe(sessionKey_);
}

int RemoteTokenSession::appLogin() {
    if (!pChannel_) {
        std::printf("pChannel is NULL\n");
        return 0;
    }
    // TvWarden2 takes the channel before anything else.
    const bool openFirst = mutexOwner_ == ExchangeMutexOwner::Session;
    if (openFirst && !pChannel_->open()) {
        return 0;
    }
    std::printf("appLogin\n");
    std::printf("m_pubkey len = %d\n", int(m_pubkey_.length()));
    Challenge challenge{};
    if (!RandomBytes(challenge.data(), uint32_t(challenge.size()))) {
        if (openFirst) {
            pChannel_->close();
        }
        return 0;
    }
    auto request = BuildAppLoginRequest(std::span(m_pubkey_.data(), m_pubkey_.length()), challenge);
    // In Channel mode the channel opens only after the request is built, so a failure before this
    // point leaves nothing to close.
    if (!openFirst && !pChannel_->open()) {
        return 0;
    }
    int result = 0;
    ByteBuffer reply;
    if (!pChannel_->getResponse(request.data(), uint32_t(request.size()), reply)) {
        std::printf("getResponse returned FALSE;");
    } else if (auto answer = ParseAppLoginAnswer(std::span(reply.data(), reply.length()))) {
        // Each check stops the login at its first failure; result stays 0 and the channel is
        // closed below.
        if (answer->connstatus != 0) {
            std::printf("connstatus ! 0 %d", int(answer->connstatus));
        } else if (answer->sessionId == 0) {
            std::printf("dwSessionID == 0\n");
        } else if (answer->keyFits) {
            if (!EchoProvesKey(answer->echo, challenge)) {
                std::printf("plaindata is not encrypted ok\n");
            } else {
                ByteBuffer peerKey, derived;
                if (peerKey.assign(uint32_t(answer->peerKey.size()), answer->peerKey.data()) &&
                    keyPair_->deriveSessionKey(peerKey, derived)) {
                    // The derived key moves in whole (a copy could fail after the login
                    // looked done); the old key moves out and is wiped.
                    std::lock_guard lock(loginMutex_);
                    sessionKey_.swap(derived);
                    dwSessionID_ = answer->sessionId;
                    result = 1;
                }
                Wipe(derived);
            }
        }
    }
    pChannel_->close();
    return result;
}

uint16_t RemoteTokenSession::sealRequest(std::unique_ptr<AesCbcCipher>& cipher, uint32_t length,
                                         const uint8_t* payload, std::vector<uint8_t>& sealed) {
    // The out cipher is cleared first, so a failure leaves the caller with no cipher; it is set
    // only after the sealed request is built.
    cipher.reset();
    uint8_t iv[kSealIvSize];
    if (!RandomBytes(iv, sizeof iv)) {
        return 0;
    }
    ByteBuffer ivBuffer, plain, cipherText;
    if (!ivBuffer.assign(sizeof iv, iv) || !plain.assign(length, payload)) {
        return 0;
    }
    std::unique_ptr<AesCbcCipher> made;
    uint32_t sessionId = 0;
    {
        // The key and id are read together under the lock, so a login running at the same time
        // cannot pair one session's key with another's id.
        std::lock_guard lock(loginMutex_);
        made = std::make_unique<AesCbcCipher>(sessionKey_, ivBuffer);
        sessionId = dwSessionID_;
    }
    if (!made->crypt(0, plain, cipherText) ||
        kSealedRequestHeader + cipherText.length() > kMaxSealedRequest) {
        return 0;
    }
    sealed = BuildSealedRequest(sessionId, iv, std::span(cipherText.data(), cipherText.length()));
    cipher = std::move(made);
    return uint16_t(sealed.size());
}

int RemoteTokenSession::openReply(AesCbcCipher& cipher, std::span<const uint8_t> reply,
                                  ByteBuffer& plaintext) {
    auto parsed = ParseSealedReply(reply);
    if (!parsed || parsed->status != 0) {
        return 0;
    }
    plaintext.assign(0, nullptr);
    ByteBuffer cipherText;
    if (!cipherText.assign(uint32_t(parsed->cipherText.size()), parsed->cipherText.data())) {
        return 0;
    }
    // The cipher that sealed the request, with its key and IV, opens the reply.
    return cipher.crypt(1, cipherText, plaintext);
}

uint32_t RemoteTokenSession::sessionId() const {
    std::lock_guard lock(loginMutex_);
    return dwSessionID_;
}

RemoteTokenSession::Exchange RemoteTokenSession::exchange(const std::vector<uint8_t>& payload,
                                                          ByteBuffer& plaintext, bool statusOnly) {
    // Without a login there is no session key worth sealing with.
    if (!pChannel_ || sessionId() == 0) {
        return Exchange::NotSent;
    }
    std::unique_ptr<AesCbcCipher> cipher;
    std::vector<uint8_t> sealed;
    if (!sealRequest(cipher, uint32_t(payload.size()), payload.data(), sealed) ||
        !pChannel_->open()) {
        return Exchange::NotSent;
    }
    Exchange result = Exchange::Failed;
    ByteBuffer reply;
    // Any failure after the channel opened still reaches the close below and leaves the result
    // Failed.
    if (pChannel_->getResponse(sealed.data(), uint32_t(sealed.size()), reply)) {
        std::span<const uint8_t> bytes(reply.data(), reply.length());
        // For a status-only command, the reply's first two bytes are read as a plain status, and 0
        // means answered; the plaintext stays untouched.
        if (statusOnly) {
            auto status = ReplyResult(bytes);
            result = status && *status == 0 ? Exchange::Answered : Exchange::Failed;
        } else if (openReply(*cipher, bytes, plaintext)) {
            result = Exchange::Answered;
        }
    }
    pChannel_->close();
    return result;
}

}  // namespace tv
