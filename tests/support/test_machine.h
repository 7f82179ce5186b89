#pragma once

#include <string>
#include <string_view>

namespace tv::test {

// The simulated machine of this test process: a fresh `mktemp -d /tmp/tvm.XXXXXX` with a
// loopback address 127.77.X.1 that no other running test process holds, set as TV_MACHINE
// before the first test. On Windows the real machine is used and these do nothing.
void PrepareMachine();
void RemoveMachine();

// Sets or removes an installation setting of the simulated machine (Linux only).
void SetSetting(std::string_view name, std::string_view value);
void RemoveSetting(std::string_view name);

}  // namespace tv::test
