#pragma once

// The desktops of the simulated machine's sessions, as the programs record them and tvmachine
// reads and drives them. Everything lives under $TV_MACHINE/desktop/:
//   next_number          the last number given to a box or window (machine-wide, under the
//                        "desktop" lock), so `tvmachine desktop` names them without a session
//   boxes/N              one message box (a record, see MessageBoxRecord)
//   boxes/N.sock         its answer socket (AF_UNIX datagrams "answer <button id>"), bound
//                        while the box waits
// Texts are stored and printed escaped (EscapeDesktopText), one record per line.
// Internal to the posix backend and tvmachine.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::platform::posix {

// Backslash, tab, line feed and carriage return as \\, \t, \n, \r, so that a text stays one
// field of one line.
std::string EscapeDesktopText(std::string_view text);
std::string UnescapeDesktopText(std::string_view text);

// A fresh machine-wide number (1, 2, ...) for a box or window; 0 when the machine cannot give
// one.
uintptr_t NextDesktopNumber();

// True while the process lives.
bool DesktopProcessAlive(pid_t pid);

// A datagram to an AF_UNIX socket path; false when nobody has bound it.
bool SendDesktopDatagram(const std::string& path, std::string_view datagram);

enum class BoxState { Open, Answered, Gone };

struct MessageBoxRecord {
    uintptr_t number = 0;
    uint32_t session = 0;
    pid_t pid = 0;
    uintptr_t owner = 0;
    unsigned type = 0;
    std::string caption;
    std::string text;
    BoxState state = BoxState::Open;  // Gone: still open, but its program has ended
    int answer = 0;
};

std::string BoxPath(uintptr_t number);
std::string BoxSocketPath(uintptr_t number);
bool WriteBox(const MessageBoxRecord& box);
std::optional<MessageBoxRecord> ReadBox(uintptr_t number);
// Every box of the machine, by number.
std::vector<MessageBoxRecord> ReadBoxes();

// The buttons of a box type, in their order on the box, and the button the close box (and Esc)
// chooses: IDCANCEL when there is one, IDOK for a box with OK alone, else none (0).
std::vector<int> BoxButtons(unsigned type);
int BoxCloseButton(unsigned type);

// Names as tvmachine prints and takes them.
std::string_view BoxIconName(unsigned type);     // none|error|question|warning|information
std::string_view BoxButtonsName(unsigned type);  // ok|okcancel|yesno|...
std::string_view BoxStateName(BoxState state);   // open|answered|gone
std::string_view ButtonName(int id);             // ok|cancel|abort|retry|ignore|yes|no|...
std::optional<int> ButtonFromName(std::string_view name);

}  // namespace tv::platform::posix
