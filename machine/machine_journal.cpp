/*
 * Appends one tab-separated record line to a machine journal under an exclusive flock, stamped
 * with the machine clock and the given session.
 */
#include "machine/machine_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "machine/machine.h"
#include "machine/machine_clock.h"
#include "machine/unique_fd.h"

namespace tv::machine {

bool AppendJournalRecord(const char* file, uint32_t session,
                         const std::vector<std::string>& fields) {
    std::string line = std::to_string(MachineTime()) + "\t" + std::to_string(session);
    for (const std::string& field : fields) {
        line += '\t';
        for (char c : field) {
            // Bytes below 0x20 and DEL, tabs and newlines among them, become blanks, so
            // {"open","a\tb"} at second 100 in session 1 gives "100\t1\topen\ta b".
            line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
        }
    }
    line += '\n';
    UniqueFd fd(::open(MachinePath(file).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (!fd.valid() || ::flock(fd.get(), LOCK_EX) != 0) {
        return false;
    }
    // The whole line goes out in one write under the lock; a short write reports false.
    const bool written = ::write(fd.get(), line.data(), line.size()) == ssize_t(line.size());
    ::flock(fd.get(), LOCK_UN);
    return written;
}

}  // namespace tv::machine
