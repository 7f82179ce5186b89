#pragma once

// A control datagram that asks the peer for one notice of any plaintext, for tests:
//   "notice HEX[ wrong-key][ length=N][ unsealed]"
// HEX the plaintext's bytes in hexadecimal (may be empty), wrong-key seals it under a key that
// is not NoticeChannelKey, N (signed decimal) replaces the length field; unsealed sends the
// bytes HEX alone as the whole channel message (an empty one for "").

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "client_peer.h"

namespace tv::peer {

struct RawNotice {
    std::vector<uint8_t> plaintext;
    NoticeForm form;
    bool unsealed = false;
};

// Nothing when the text is not such a request.
std::optional<RawNotice> ParseRawNotice(std::string_view text);

}  // namespace tv::peer
