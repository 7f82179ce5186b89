#pragma once

// What the contract tests need from the host beyond the facilities under test: a fresh
// machine, test keys made with the raw registry, and starting this test program again.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tv::contract {

// True on the simulated machine (Linux backend), false on Windows.
bool SimulatedMachine();

// Windows: whether the system's own version (RtlGetVersion) is 6.2 or later. Wine prefixes
// report 6.1 unless set otherwise, so the answer is not fixed. Simulated machine: nothing (its
// property decides).
std::optional<bool> SystemVersionIs8OrLater();

// Posix: a fresh machine directory (mkdtemp /tmp/tvm.XXXXXX) named by TV_MACHINE for this
// process, removed at the end. Windows: nothing.
class MachineScope {
  public:
    MachineScope();
    MachineScope(const MachineScope&) = delete;
    MachineScope& operator=(const MachineScope&) = delete;
    ~MachineScope();

  private:
    std::string dir_;
};

// Creates a key of HKEY_LOCAL_MACHINE with its parents, as the system or an installer would;
// the facility under test only opens keys.
bool CreateTestKey(const std::string& path);
// Deletes the key and everything under it.
void DeleteTestKey(const std::string& path);

// Where the installer writes a setting on Windows: the registry view of 64-bit programs, or
// that of 32-bit programs (WOW6432Node). The simulated machine has one view.
enum class RegistryView { Programs64, Programs32 };

// Writes an installation setting as the installer would (Windows: a REG_SZ value of
// HKLM\SOFTWARE\Vonel\tolvane2\Settings in that view; simulated machine: its settings).
bool WriteTestSetting(const std::string& name, const std::string& value,
                      RegistryView view = RegistryView::Programs64);

// A folder for this process's test files; exists until the process ends.
std::string TestFolder();

// Runs this test program with `--child` and the arguments, on the simulated machine in
// `session` when one is given, and returns its exit code.
int RunSelf(const std::vector<std::string>& args, std::optional<uint32_t> session = std::nullopt);

// A name no other test process of this run uses.
std::string UniqueName(const std::string& stem);

}  // namespace tv::contract
