#include "keyfill/typing_ports.h"

#include <chrono>
#include <thread>

#include "keyfill/program_launch.h"
#include "keyfillhook.h"
#include "tv/platform/code_page.h"
#include "tv/platform/keyboard_input.h"
#include "tv/platform/message_box.h"

namespace tv {
namespace {

// The conversion gives at most this many units for a pair.
constexpr size_t kPairUnits = 16;

}  // namespace

TypingPorts CommonTypingPorts() {
    TypingPorts ports;
    ports.sleep = [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    ports.runProgram = [](const std::string& program, const std::string& parameters) {
        RunProgram(program, parameters);
    };
    ports.killProgram = [](const std::string& image) { KillProgram(image); };
    ports.convertPair = [](uint8_t lead, uint8_t trail) {
        const char pair[2] = {char(lead), char(trail)};
        const std::u16string units =
            platform::ShiftJisToUtf16(std::string_view(pair, sizeof(pair)), kPairUnits);
        return units.empty() ? char16_t(0) : units.front();
    };
    return ports;
}

const TypingPorts& SystemTypingPorts() {
    // Never destroyed: a typing thread may still use it while the program ends ("終了" during a
    // job), and the process takes the thread down with it.
    static const TypingPorts& ports = *new TypingPorts([] {
        TypingPorts p = CommonTypingPorts();
        p.key = platform::SendKeyEvent;
        p.unicode = [](char16_t unit) { platform::SendUnicodeCharacter(unit); };
        p.setHook = [] { SetHook(); };
        p.releaseHook = [] { ReleaseHook(); };
        p.passwordField = [] { return dll_bPasswordField; };
        p.capital = [] { return dll_bCapital; };
        p.showPassField = [] {
            platform::ShowMessageBox(nullptr, kPassFieldText, "", platform::kMbOk);
        };
        return p;
    }());
    return ports;
}

}  // namespace tv
