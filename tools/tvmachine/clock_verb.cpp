/*
 * Reads and sets the machine's clock. With no arguments it prints the current machine time in
 * seconds. `hold` pins the time, either to the current machine time or to a given value; `advance`
 * adds a step to a held time; `release` lets the clock run again. Every change goes through Hold,
 * which returns 0 or a failure message.
 */
#include <cstdio>

#include "machine/machine_clock.h"
#include "machine/machine_lock.h"
#include "verbs.h"

namespace tv::tvmachine {
namespace {

int Hold(std::optional<int64_t> seconds) {
    return machine::HoldMachineTime(seconds) ? 0 : Fail("cannot set the machine's clock");
}

}  // namespace

int ClockVerb(const Args& args) {
    if (args.empty()) {
        std::printf("%lld\n", static_cast<long long>(machine::MachineTime()));
        return 0;
    }
    const std::string_view what = args[0];
    if (what == "hold" && args.size() <= 2) {
        if (args.size() == 1) {
            return Hold(machine::MachineTime());
        }
        const auto seconds = ParseWholeNumber<int64_t>(args[1]);
        return seconds ? Hold(seconds) : Fail("clock hold: SECONDS is a whole number");
    }
    if (what == "advance" && args.size() == 2) {
        const auto step = ParseWholeNumber<int64_t>(args[1]);
        if (!step) {
            return Fail("clock advance: SECONDS is a whole number");
        }
        // Two advances at once must not lose one.
        machine::MachineLock lock("clock");
        // The held time is read inside the lock, so the new value is written before another
        // advance can read. For example, held 1000 and advance 60 gives 1060.
        const auto held = machine::HeldMachineTime();
        if (!held) {
            return Fail("clock advance: the clock is not held (tvmachine clock hold first)");
        }
        return Hold(*held + *step);
    }
    if (what == "release" && args.size() == 1) {
        return Hold(std::nullopt);
    }
    return Fail("usage: clock [hold [SECONDS] | advance SECONDS | release]");
}

}  // namespace tv::tvmachine
