#pragma once

#include <string>
#include <string_view>

namespace tv::test {

// The simulated machine of this test process: a fresh `mktemp -d /tmp/tvm.XXXXXX` with a
// loopback address 127.77.X.1 that no other running test process holds, set as TV_MACHINE
// (the backend reads it once, so it is made before the first use). It is removed when the
// process exits, or earlier by RemoveMachine. On Windows the real machine is used and these do
// nothing.
void PrepareMachine();
void RemoveMachine();

// The machine's folder, made on first use when PrepareMachine has not run (Linux only).
const std::string& TestMachine();

// Writers for what tests set on the simulated machine (Linux only).
void SetSetting(std::string_view name, std::string_view value);
void RemoveSetting(std::string_view name);
void SetMachineProperty(std::string_view name, std::string_view value);

}  // namespace tv::test
