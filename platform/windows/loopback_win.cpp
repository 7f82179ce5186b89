#include "tv/platform/loopback.h"

namespace tv::platform {

uint32_t LoopbackAddress() {
    return 0x7F000001u;
}

std::string LoopbackAddressText() {
    return "127.0.0.1";
}

}  // namespace tv::platform
