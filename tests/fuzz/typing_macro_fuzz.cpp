// The typing macro language over arbitrary slot text: the interpreter stays inside the text,
// and every key it presses is released again once the held toggles are let go.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "keyfill/typing_engine.h"
#include "tv/platform/code_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::array<int, 256> down{};
    tv::TypingPorts ports;
    ports.key = [&down](uint8_t vk, bool up) { down[vk] += up ? -1 : 1; };
    ports.unicode = [](char16_t) {};
    ports.sleep = [](uint32_t) {};
    ports.runProgram = [](const std::string&, const std::string&) {};
    ports.killProgram = [](const std::string& image) {
        if (!image.ends_with(".exe")) {
            std::abort();
        }
    };
    ports.convertPair = [](uint8_t lead, uint8_t trail) {
        const char pair[2] = {char(lead), char(trail)};
        const auto units = tv::platform::ShiftJisToUtf16(std::string_view(pair, 2), 16);
        if (units.empty()) {
            std::abort();
        }
        return units.front();
    };
    const unsigned held =
        tv::RunMacro(std::string_view(reinterpret_cast<const char*>(data), size), ports);
    const uint8_t toggles[3] = {tv::kVkShift, tv::kVkControl, tv::kVkMenu};
    for (int i = 0; i < 3; ++i) {
        if (held & (1u << i)) {
            --down[toggles[i]];
        }
    }
    for (int count : down) {
        if (count != 0) {
            std::abort();
        }
    }
    return 0;
}
