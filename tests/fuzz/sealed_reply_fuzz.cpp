#include <cstddef>
#include <cstdint>
#include <span>

#include "core/remote/key_command_wire.h"
#include "core/remote/sealed_envelope_wire.h"

// The reply envelope and, as if it were the opened plaintext, the key command replies.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    auto reply = tv::ParseSealedReply(bytes);
    if (reply && !reply->cipherText.empty()) {
        volatile uint8_t sink = reply->cipherText.back();
        (void)sink;
    }
    tv::ReplyResult(bytes);
    tv::ReplyWords(bytes, 64);
    tv::ParseSealedRequest(bytes);
    tv::ParseKeyCommand(bytes);
    return 0;
}
