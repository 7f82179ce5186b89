/*
 * Resolves paths under the folder named by TV_MACHINE and reads and writes whole files there.
 * MachineDir reads the variable once and exits the process with status 2 when it is unset or
 * empty, so the first use of any machine path can end the program. Writes go to a unique temporary
 * file that is then renamed over the target, so readers see either the old or the new content.
 */
#include "machine/machine.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tv::machine {

const std::string& MachineDir() {
    static const std::string dir = [] {
        const char* value = std::getenv("TV_MACHINE");
        if (value == nullptr || *value == '\0') {
            std::fprintf(stderr, "TV_MACHINE is not set: no simulated machine to run on\n");
            std::exit(2);
        }
        return std::string(value);
    }();
    return dir;
}

std::string MachinePath(std::string_view relative) {
    return MachineDir() + "/" + std::string(relative);
}

// Reads the whole file in binary. It returns nothing only when the file cannot be opened; an empty
// file gives an empty string.
std::optional<std::string> ReadMachineFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool WriteMachineFile(const std::string& path, std::string_view content) {
    std::error_code ec;
    // Failures here are ignored and show up as a failed open of the temporary file.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    // pid and a per-process counter keep concurrent writers, threads included, apart.
    static std::atomic<unsigned> counter{0};
    const std::string temp =
        path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out.write(content.data(), std::streamsize(content.size())) || !out.flush()) {
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    // The temporary file sits in the target's folder, so rename replaces the target in one step.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

// A missing or non-numeric TV_SESSION gives 0, and "12abc" gives 12.
uint32_t ProcessSession() {
    const char* text = std::getenv("TV_SESSION");
    uint32_t session = 0;
    if (text != nullptr) {
        std::from_chars(text, text + std::strlen(text), session);
    }
    return session;
}

// Reads $TV_MACHINE/machine/NAME with trailing CR and LF removed. It returns nothing when that
// file is missing.
std::optional<std::string> MachineProperty(std::string_view name) {
    auto text = ReadMachineFile(MachinePath("machine/" + std::string(name)));
    if (text) {
        while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) {
            text->pop_back();
        }
    }
    return text;
}

}  // namespace tv::machine
