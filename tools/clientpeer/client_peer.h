#pragma once

// The client-side remote-desktop peer of one session: it owns the keys plugged into the
// client, answers the remote token session on "Tolvane2" (appLogin and the six sealed key
// commands) and seals the key notices sent on "Tolvane2Evt". This is the protocol half; the
// sockets are in peer_server.h.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/remote/key_command_wire.h"
#include "machine/key_store.h"

namespace tv::peer {

// Ways the peer can misbehave, so that tests meet what a broken or hostile peer sends.
enum class PeerFault {
    None,
    RefuseLogin,     // appLogin answered with connstatus -1
    PlainEcho,       // the challenge sent back not enciphered
    ZeroSession,     // appLogin answered with session id 0
    LyingKeyLength,  // M larger than the bytes that follow
    FailStatus,      // sealed replies with status 1
    LyingLength,     // sealed replies whose C' is larger than the bytes that follow
    ShortPlaintext,  // sealed replies whose plaintext lacks its last byte
    Silent,          // no answer at all
};

std::optional<PeerFault> ParsePeerFault(std::string_view name);

// How a notice departs from the rule, so that tests meet broken or hostile notices.
struct NoticeForm {
    bool wrongKey = false;          // sealed under a key that is not NoticeChannelKey
    std::optional<int32_t> length;  // the length field, when it is to lie
};

class ClientPeer {
  public:
    ClientPeer(uint32_t session, PeerFault fault);

    // The answer to one request on the token channel; nothing when the peer stays silent or
    // the request is not understood.
    std::optional<std::vector<uint8_t>> answer(std::span<const uint8_t> request);

    // One notice for the key-notice channel ("connected", "disconnected", "RDTDisconnected"),
    // sealed with NoticeChannelKey; nothing when the key is not set.
    std::optional<std::vector<uint8_t>> notice(std::string_view word) const;
    // Any plaintext, sealed in the given form.
    std::optional<std::vector<uint8_t>> notice(std::span<const uint8_t> plaintext,
                                               const NoticeForm& form) const;

    PeerFault fault() const { return fault_; }
    const machine::KeyStore& keys() const { return keys_; }

  private:
    std::optional<std::vector<uint8_t>> login(std::span<const uint8_t> request);
    std::optional<std::vector<uint8_t>> sealed(std::span<const uint8_t> request);
    // The reply plaintext of a command, or nothing for a reply with a failure status.
    std::optional<std::vector<uint8_t>> run(const KeyCommand& command);
    int keyNumber(uint32_t serial) const;

    uint32_t session_;
    PeerFault fault_;
    machine::KeyStore keys_;
    std::map<uint32_t, std::vector<uint8_t>> sessionKeys_;
    uint32_t nextSessionId_;
};

}  // namespace tv::peer
