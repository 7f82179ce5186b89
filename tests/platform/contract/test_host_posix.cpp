/*
 * Implements the contract tests' host on the simulated machine, which is a directory named by
 * TV_MACHINE. Registry keys become lowercase folders under registry/HKLM, settings become files
 * under settings, and test files go under testfiles. A MachineScope must exist before the other
 * calls, since each builds its path from getenv("TV_MACHINE"). RunSelf spawns this executable
 * again with at most one TV_SESSION and waits for it within a bound.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "test_host.h"
#include "tests/support/bounded_child_posix.h"
#include "tv/platform/paths.h"

// The process environment is read directly so it can be filtered and passed to posix_spawn.
extern char** environ;

namespace tv::contract {

bool SimulatedMachine() {
    return true;
}

std::optional<bool> SystemVersionIs8OrLater() {
    return std::nullopt;
}

MachineScope::MachineScope() {
    // mkdtemp rewrites the six X characters in place, so the pattern must be a writable array, not
    // a string literal.
    char pattern[] = "/tmp/tvm.XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (dir == nullptr) {
        // No test can run without a machine directory, so the process ends at once.
        std::abort();
    }
    dir_ = dir;
    ::setenv("TV_MACHINE", dir, 1);
}

MachineScope::~MachineScope() {
    std::error_code ec;
    // The error_code overload keeps a failing removal from throwing out of the destructor.
    std::filesystem::remove_all(dir_, ec);
}

namespace {

std::string KeyFolder(const std::string& path) {
    std::string folder = std::string(std::getenv("TV_MACHINE")) + "/registry/HKLM/";
    for (char c : path) {
        // Backslashes become path separators and letters are lowercased, so keys differing only in
        // case share a folder; for example "Software\A" maps to
        // $TV_MACHINE/registry/HKLM/software/a.
        folder.push_back(c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c))));
    }
    return folder;
}

}  // namespace

bool CreateTestKey(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(KeyFolder(path), ec);
    return !ec;
}

void DeleteTestKey(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove_all(KeyFolder(path), ec);
}

// The view is ignored because the simulated machine has one settings store; each setting is a file
// named after it, truncated and rewritten.
bool WriteTestSetting(const std::string& name, const std::string& value, RegistryView) {
    const std::string folder = std::string(std::getenv("TV_MACHINE")) + "/settings";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::ofstream file(folder + "/" + name, std::ios::binary | std::ios::trunc);
    file << value;
    // A folder that could not be created surfaces here as a failed open, leaving the stream bad.
    return bool(file.flush());
}

std::string TestFolder() {
    const std::string folder = std::string(std::getenv("TV_MACHINE")) + "/testfiles";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

int RunSelf(const std::vector<std::string>& args, std::optional<uint32_t> session) {
    const std::string self = platform::OwnExecutablePath();
    std::vector<std::string> argv = {self, "--child"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (auto& a : argv) {
        // posix_spawn needs non-const char pointers, and argv must outlive the spawn call.
        argp.push_back(a.data());
    }
    argp.push_back(nullptr);

    std::vector<std::string> env;
    // Any inherited TV_SESSION is dropped, so the child sees only the requested session or none.
    for (char** e = environ; *e != nullptr; ++e) {
        if (!std::string_view(*e).starts_with("TV_SESSION=")) {
            env.emplace_back(*e);
        }
    }
    if (session) {
        env.push_back("TV_SESSION=" + std::to_string(*session));
    }
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    pid_t child = 0;
    if (::posix_spawn(&child, self.c_str(), nullptr, nullptr, argp.data(), envp.data()) != 0) {
        // -1 means the spawn failed; the same value below covers a child not reaped within the
        // bound or ended other than by exiting.
        return -1;
    }
    const auto status = test::WaitChildWithin(child, "the child role to end");
    if (!status || !WIFEXITED(*status)) {
        return -1;
    }
    return WEXITSTATUS(*status);
}

std::string UniqueName(const std::string& stem) {
    // The process id keeps the name unique among test processes running at the same time.
    return stem + std::to_string(::getpid());
}

}  // namespace tv::contract
