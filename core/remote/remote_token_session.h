#pragma once

// The keys of the remote-desktop client, reached over the virtual channel "Tolvane2"
// ("tolvn32" before Windows 8): appLogin agrees a session key with the client-side peer
// (ECDH P-521, the challenge proven under AppLoginKey); every later request is sealed with
// AES-256-CBC under that key and a fresh IV, and so is its reply.
//
// The key-event listener of TvWarden2 is started by the session's owner beside the session;
// the session itself knows nothing of it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "core/channel/rdt_channel.h"
#include "core/crypto/aes_cbc_cipher.h"
#include "core/crypto/byte_buffer.h"
#include "core/crypto/ecc_key_pair.h"
#include "core/remote/token_info_record.h"
#include "tv/platform/named_mutex.h"

namespace tv {

// Who owns the mutex TvRemoteConnection: the channel in keyfill, the session in TvWarden2.
enum class ExchangeMutexOwner { Channel, Session };

class RemoteTokenSession {
  public:
    explicit RemoteTokenSession(ExchangeMutexOwner mutexOwner, ChannelTimings timings = {});
    ~RemoteTokenSession();
    RemoteTokenSession(const RemoteTokenSession&) = delete;
    RemoteTokenSession& operator=(const RemoteTokenSession&) = delete;

    // 1: session established (session id and key set); 0: failure (traces printed).
    int appLogin();

    // Seals the payload: returns the total length 24 + C and hands out the cipher that opens
    // the reply and the sealed bytes; 0 (cipher null) when no IV could be made, the encryption
    // failed or the request would be too long.
    uint16_t sealRequest(std::unique_ptr<AesCbcCipher>& cipher, uint32_t length,
                         const uint8_t* payload, std::vector<uint8_t>& sealed);

    // 1: the reply's status was 0 and its whole cipher text decrypted into `plaintext`.
    // 0 otherwise: a reply without status 0 leaves `plaintext` untouched, one whose cipher text
    // does not decrypt leaves it empty.
    int openReply(AesCbcCipher& cipher, std::span<const uint8_t> reply, ByteBuffer& plaintext);

    // The key commands, one exchange each. Without a channel, before a successful appLogin, or
    // when the request cannot be sealed or the channel opened: 0. A failed exchange, a nonzero
    // reply status, a failed decryption or a reply too short for its fields: 0, or -1 for
    // writeFields, readFields and decipherOnKey.
    uint16_t getTokenCount(uint16_t selector);
    int getTokenInfo(uint16_t index, TokenInfoRecord& record);
    int16_t writeFields(uint32_t serial, uint16_t first, const uint32_t* words, int16_t n);
    // The words are copied only when the reply's count equals n.
    int16_t readFields(uint32_t serial, uint16_t first, uint32_t* words, int16_t n);
    // The words are replaced only when the reply's result is greater than 0.
    int16_t decipherOnKey(uint32_t serial, uint32_t* words, int16_t n);
    // 1 when the peer answered status 0.
    int release();

    uint32_t sessionId() const;
    const ByteBuffer& publicKey() const { return m_pubkey_; }
    RDTChannel* channel() { return pChannel_.get(); }

  private:
    enum class Exchange { NotSent, Failed, Answered };
    // Seals the payload, runs the exchange and, unless `statusOnly`, opens the reply into
    // `plaintext`; with `statusOnly` the reply's status alone decides.
    Exchange exchange(const std::vector<uint8_t>& payload, ByteBuffer& plaintext,
                      bool statusOnly = false);

    ExchangeMutexOwner mutexOwner_;
    std::optional<platform::NamedMutex> sessionMutex_;
    std::unique_ptr<RDTChannel> pChannel_;
    std::unique_ptr<EccKeyPair> keyPair_;
    ByteBuffer m_pubkey_;
    // The session id and key: appLogin sets them while TvWarden2's key-event reader may seal
    // a command on its own thread.
    mutable std::mutex loginMutex_;
    ByteBuffer sessionKey_;
    uint32_t dwSessionID_ = 0;
};

}  // namespace tv
