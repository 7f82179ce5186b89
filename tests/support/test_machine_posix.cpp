#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/test_machine.h"

namespace tv::test {
namespace {

std::string g_machine;
// The process that made the machine: a forked child that exits must not remove it.
pid_t g_maker = 0;

// Holds /tmp/tvm-loopback-X.lock for the process's life, so parallel test processes get
// distinct loopback addresses and never share a port.
int ReserveLoopbackOctet() {
    for (int i = 0; i < 253; ++i) {
        const int octet = 2 + (int(::getpid()) + i) % 253;
        const std::string lock = "/tmp/tvm-loopback-" + std::to_string(octet) + ".lock";
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return octet;
        }
        ::close(fd);
    }
    return 1;
}

void WriteFile(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

}  // namespace

void PrepareMachine() {
    if (!g_machine.empty()) {
        return;
    }
    char root[] = "/tmp/tvm.XXXXXX";
    if (::mkdtemp(root) == nullptr) {
        std::abort();
    }
    g_machine = root;
    g_maker = ::getpid();
    ::setenv("TV_MACHINE", root, 1);
    // Also for test programs whose main is not ours: nothing of a test stays behind in /tmp.
    std::atexit(RemoveMachine);
    WriteFile(g_machine + "/machine/loopback", std::to_string(ReserveLoopbackOctet()) + "\n");
}

void RemoveMachine() {
    if (g_machine.empty() || ::getpid() != g_maker) {
        return;
    }
    std::error_code ec;
    std::filesystem::remove_all(g_machine, ec);
    g_machine.clear();
}

const std::string& TestMachine() {
    PrepareMachine();
    return g_machine;
}

void SetSetting(std::string_view name, std::string_view value) {
    WriteFile(TestMachine() + "/settings/" + std::string(name), value);
}

void RemoveSetting(std::string_view name) {
    std::error_code ec;
    std::filesystem::remove(TestMachine() + "/settings/" + std::string(name), ec);
}

void SetMachineProperty(std::string_view name, std::string_view value) {
    WriteFile(TestMachine() + "/machine/" + std::string(name), value);
}

}  // namespace tv::test
