/*
 * Parses arbitrary bytes as an app login answer and, when the key fits, reads the peer key's and
 * echo's last bytes.
 */
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/remote/app_login_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto answer = tv::ParseAppLoginAnswer(std::span(data, size));
    if (answer && answer->keyFits) {
        volatile uint8_t sink = answer->peerKey.back() ^ answer->echo[7];
        (void)sink;
    }
    return 0;
}
