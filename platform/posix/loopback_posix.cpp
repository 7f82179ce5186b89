/*
 * Gives the machine its own loopback address 127.77.X.1, with X from its "loopback" property, as a
 * number and as dotted text.
 */
#include "tv/platform/loopback.h"

#include <charconv>

#include "machine/machine.h"

namespace tv::platform {
namespace {

// The machine's X of 127.77.X.1; a machine without the property uses 1.
uint32_t MachineOctet() {
    auto text = machine::MachineProperty("loopback");
    unsigned value = 0;
    if (text &&
        std::from_chars(text->data(), text->data() + text->size(), value).ec == std::errc() &&
        value >= 1 && value <= 254) {
        return value;
    }
    return 1;
}

}  // namespace

uint32_t LoopbackAddress() {
    static const uint32_t address = (127u << 24) | (77u << 16) | (MachineOctet() << 8) | 1u;
    return address;
}

std::string LoopbackAddressText() {
    uint32_t a = LoopbackAddress();
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
           std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
}

}  // namespace tv::platform
