/*
 * Writes the access code and then each formatted key, one per line, to a per-process file under
 * TEMP, whose path is published once through the TV_USBKEY_FILE environment variable.
 */
#include <process.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "key_fixture.h"

namespace tv::test {

void SetKeys(const standin::SimulatedKey* keys, int count, int32_t accessCode) {
    // Built once per process, so the variable is set on the first call and every later call
    // rewrites the same file.
    static const std::string path = [] {
        const char* temp = std::getenv("TEMP");
        std::string file = std::string(temp != nullptr ? temp : ".") + "\\usbkeys-" +
                           std::to_string(_getpid()) + ".txt";
        _putenv_s("TV_USBKEY_FILE", file.c_str());
        return file;
    }();
    // Truncating replaces the previous keys instead of adding to them.
    std::ofstream out(path, std::ios::trunc | std::ios::binary);
    out << "code " << accessCode << "\n";
    for (int i = 0; i < count; ++i) {
        out << standin::FormatKey(keys[i]) << "\n";
    }
}

}  // namespace tv::test
