// Checks a one-time code the way a verifying party would, on the simulated machine: undo the
// host XTEA (host words, serial of key 1, access code), undo the key's cipher, then the block
// must be {t, PIN + t mod 100000000} for a t in [FROM, TO].
// Usage: pinrelay_code_check PIN FROM TO CODE; exit 0 when it holds.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/crypto/xtea.h"
#include "core/key/key_access_code.h"
#include "tv/platform/installation_settings.h"
#include "tv/platform/usb_key.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: pinrelay_code_check PIN FROM TO CODE\n");
        return 2;
    }
    const uint32_t pin = uint32_t(std::strtoul(argv[1], nullptr, 10));
    const uint32_t from = uint32_t(std::strtoul(argv[2], nullptr, 10));
    const uint32_t to = uint32_t(std::strtoul(argv[3], nullptr, 10));
    uint32_t block[2] = {};
    char dash = 0;
    unsigned first = 0, second = 0;
    if (std::sscanf(argv[4], "%u%c%u", &first, &dash, &second) != 3 || dash != '-') {
        std::fprintf(stderr, "not a code: %s\n", argv[4]);
        return 1;
    }
    block[0] = first;
    block[1] = second;
    const auto code = tv::LoadKeyAccessCode();
    const auto word0 = tv::platform::ReadSettingNumber("PinRelayHostWord0");
    const auto word1 = tv::platform::ReadSettingNumber("PinRelayHostWord1");
    if (!code || !word0 || !word1) {
        std::fprintf(stderr, "settings missing\n");
        return 1;
    }
    const int32_t serial = tv::platform::KeySerial(*code, 1, 85);
    const uint32_t hostKey[4] = {*word0, *word1, uint32_t(serial), uint32_t(*code)};
    tv::XteaDecipher(block, hostKey);
    if (tv::platform::KeyDecipherBlock(*code, block, 1, 85) <= 0) {
        std::fprintf(stderr, "the key does not decipher\n");
        return 1;
    }
    const uint32_t t = block[0];
    const bool holds = t >= from && t <= to && block[1] == pin + t % 100000000u;
    std::printf("t=%u pin=%u %s\n", t, block[1] - t % 100000000u, holds ? "ok" : "wrong");
    return holds ? 0 : 1;
}
