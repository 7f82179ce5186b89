// The handling of one received liveness datagram by the two responders.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/liveness/liveness_protocol.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// A responder with a buffer of `bufferSize`: a longer datagram is dropped, any other is
// answered "pong" or echoed whole.
void Respond(const uint8_t* data, size_t size, size_t bufferSize) {
    if (size > bufferSize) {
        return;
    }
    std::vector<uint8_t> buffer(bufferSize, 0);
    if (size != 0) {
        std::memcpy(buffer.data(), data, size);
    }
    const std::span<const uint8_t> request(buffer.data(), size);
    const std::span<const uint8_t> answer = tv::ResponderAnswer(request);
    if (tv::IsPing(request)) {
        Check(answer.size() == 4 && std::memcmp(answer.data(), tv::kPongDatagram, 4) == 0);
    } else {
        Check(answer.data() == request.data() && answer.size() == size);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Respond(data, size, tv::kSignalResponderBufferSize);
    Respond(data, size, tv::kWardenResponderBufferSize);
    return 0;
}
