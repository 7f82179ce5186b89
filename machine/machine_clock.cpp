/*
 * Reads, holds and releases the machine clock through its clock property file: a held clock is the
 * decimal second stored there, and MachineTime falls back to the host's time whenever no held
 * second can be read.
 */
#include "machine/machine_clock.h"

#include <charconv>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "machine/machine.h"

namespace tv::machine {
namespace {

constexpr char kClockProperty[] = "clock";

}  // namespace

std::optional<int64_t> HeldMachineTime() {
    // A process on no machine follows the host clock without the property being looked up.
    const char* dir = std::getenv("TV_MACHINE");
    if (dir == nullptr || *dir == '\0') {
        return std::nullopt;
    }
    const auto text = MachineProperty(kClockProperty);
    if (!text) {
        return std::nullopt;
    }
    int64_t seconds = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), seconds);
    // The whole text must be one decimal number, with an optional minus sign: "12" gives 12, while
    // "12s" or " 12" gives nothing.
    if (text->empty() || error != std::errc() || end != text->data() + text->size()) {
        return std::nullopt;
    }
    return seconds;
}

int64_t MachineTime() {
    return HeldMachineTime().value_or(int64_t(std::time(nullptr)));
}

bool HoldMachineTime(std::optional<int64_t> seconds) {
    const std::string path = MachinePath(std::string("machine/") + kClockProperty);
    if (!seconds) {
        std::error_code ec;
        // A missing file is no error, since remove leaves ec clear, so releasing a clock that is
        // not held succeeds.
        std::filesystem::remove(path, ec);
        return !ec;
    }
    return WriteMachineFile(path, std::to_string(*seconds) + "\n");
}

}  // namespace tv::machine
