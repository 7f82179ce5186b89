#pragma once

// A fresh simulated machine for one test process (the backend reads TV_MACHINE once), and
// writers for what tests set on it. Linux only.

#include <string>
#include <string_view>

namespace tv::test {

// Makes /tmp/tvm.XXXXXX and points TV_MACHINE at it, once per process.
const std::string& TestMachine();

void SetSetting(std::string_view name, std::string_view value);
void SetMachineProperty(std::string_view name, std::string_view value);

}  // namespace tv::test
