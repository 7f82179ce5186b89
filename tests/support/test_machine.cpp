/*
 * Makes the simulated machine's folder on first use and writes settings and machine properties
 * beneath it, one file per name.
 */
#include "test_machine.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tv::test {
namespace {

void WriteFile(const std::string& path, std::string_view value) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::trunc) << value;
}

}  // namespace

const std::string& TestMachine() {
    // Built once per process on the first call; when mkdtemp throws, the static stays unbuilt and
    // the next call tries again.
    static const std::string dir = [] {
        char pattern[] = "/tmp/tvm.XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            throw std::runtime_error("mkdtemp");
        }
        ::setenv("TV_MACHINE", pattern, 1);
        return std::string(pattern);
    }();
    return dir;
}

void SetSetting(std::string_view name, std::string_view value) {
    WriteFile(TestMachine() + "/settings/" + std::string(name), value);
}

void SetMachineProperty(std::string_view name, std::string_view value) {
    WriteFile(TestMachine() + "/machine/" + std::string(name), value);
}

}  // namespace tv::test
