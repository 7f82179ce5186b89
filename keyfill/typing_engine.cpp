/*
 * Interprets macro text byte by byte and turns it into key presses, Unicode characters, waits and
 * program starts through the ports it is given. TypingThread wraps one job around RunMacro: start
 * delay, hook, keyboard preparation, the macro, then end steps that release modifiers still held,
 * the hook and the typing flag and wipe the text. Interpreter keeps a read position that each
 * handler may move past the bytes it consumes, and the three modifier toggles whose final state
 * RunMacro returns. TypingStop gives the ending program a flag and sleeps that end early once it
 * is set.
 */
#include "keyfill/typing_engine.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "keyfill/jis_character_map.h"
#include "keyfill/macro_bytes.h"
#include "keyfill/typing_timings.h"

namespace tv {
namespace {

constexpr uint8_t kWait = 7;
constexpr uint8_t kToggleShift = 16;
constexpr uint8_t kToggleCtrl = 17;
constexpr uint8_t kToggleAlt = 18;
constexpr uint8_t kRawKey = 2;
constexpr uint8_t kRunCommand = 5;
constexpr uint8_t kRunCommandToo = 6;
constexpr uint8_t kKillFirst = 4;
constexpr char kQuote = '"';
constexpr char kSingleQuote = '\'';

// Toggle order: the order the end steps release them in.
constexpr uint8_t kToggleKeys[3] = {kVkShift, kVkControl, kVkMenu};

struct CommandParts {
    std::string program;
    std::string parameters;
};

// A program text with an optional single-quoted program and its parameters; nothing when the
// single quote is not closed.
std::optional<CommandParts> SplitCommand(std::string_view command) {
    // A text without a leading single quote is all program: "notepad a.txt" gives program "notepad
    // a.txt" and no parameters.
    if (command.empty() || command.front() != kSingleQuote) {
        return CommandParts{std::string(command), {}};
    }
    const size_t close = command.find(kSingleQuote, 1);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = command.substr(close + 1);
    // Spaces after the closing quote are dropped; when only spaces follow, find gives npos and the
    // minimum removes them all. "'C:\My Tools\x.exe'  /s" gives program "C:\My Tools\x.exe" and
    // parameters "/s".
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    return CommandParts{std::string(command.substr(1, close - 1)), std::string(rest)};
}

bool StopRequested(const TypingPorts& ports) {
    // An unset stopRequested port counts as never stopping.
    return ports.stopRequested && ports.stopRequested();
}

class Interpreter {
  public:
    Interpreter(std::string_view text, const TypingPorts& ports) : text_(text), ports_(ports) {}

    unsigned Run() {
        // Each handler leaves position_ on the last byte it consumed, so the increment moves to
        // the next unread byte; a stop is checked only between steps.
        while (position_ < text_.size() && !StopRequested(ports_)) {
            Step(uint8_t(text_[position_]));
            ++position_;
        }
        return (toggles_[0] ? 1u : 0u) | (toggles_[1] ? 2u : 0u) | (toggles_[2] ? 4u : 0u);
    }

  private:
    // True when at least `count` bytes follow the current one.
    bool HasByteAfter(size_t count = 1) const { return position_ + count < text_.size(); }
    uint8_t Consume() { return uint8_t(text_[++position_]); }

    void Step(uint8_t b) {
        if (b == kWait) {
            Wait();
        } else if (b == kToggleShift || b == kToggleCtrl || b == kToggleAlt) {
            // Codes 16, 17 and 18 map to toggle indexes 0, 1 and 2.
            Toggle(b - kToggleShift);
        } else if (b == '_') {
            // An underscore is sent as the OEM 102 key without Shift.
            Press(kVkOem102, true);
        } else if (b == kRawKey) {
            // A raw-key byte at the very end of the text is dropped; otherwise the next byte is
            // sent as a virtual-key code as it stands.
            if (HasByteAfter()) {
                Press(Consume(), false);
            }
        } else if (b == kRunCommand || b == kRunCommandToo) {
            RunCommand();
        } else if (IsLeadByte(b)) {
            // A lead byte at the end of the text is paired with 0.
            const uint8_t trail = HasByteAfter() ? Consume() : 0;
            ports_.unicode(ports_.convertPair(b, trail));
        } else if (const auto key = LookUpJisKey(b)) {
            Press(key->virtualKey, key->shift);
        } else {
            // Bytes neither listed above nor in the JIS map are sent as their own virtual-key
            // code.
            Press(b, false);
        }
    }

    void Wait() {
        uint32_t ms = kMacroWaitUnitMs;
        int count = 0;
        // A wait may carry a count: "x" or "X" and two decimal digits read as hexadecimal, so
        // "x12" gives 0x12 = 18 units, 18 * 500 = 9000 ms, and skips three bytes. Anything else is
        // a single unit and consumes nothing more.
        if (HasByteAfter(3) && (text_[position_ + 1] == 'x' || text_[position_ + 1] == 'X') &&
            IsDecimal(text_[position_ + 2]) && IsDecimal(text_[position_ + 3]) &&
            ParseHexPair(text_.substr(position_ + 2, 2), count) == 0) {
            ms = kMacroWaitUnitMs * uint32_t(count);
            position_ += 3;
        }
        // A count of 00 gives 0 ms and no sleep.
        if (ms > 0) {
            ports_.sleep(ms);
        }
    }

    static bool IsDecimal(char c) { return c >= '0' && c <= '9'; }

    void Toggle(int which) {
        toggles_[which] = !toggles_[which];
        // Turning a toggle on presses its key down; turning it off lets it up.
        ports_.key(kToggleKeys[which], !toggles_[which]);
    }

    void Press(uint8_t virtualKey, bool shift) {
        // Shift is wrapped around the key only when the key needs it and the Shift toggle is not
        // already holding it, so the toggle's state is left as it is.
        const bool ownShift = shift && !toggles_[0];
        if (ownShift) {
            ports_.key(kVkShift, false);
        }
        ports_.key(virtualKey, false);
        ports_.sleep(kKeyPaceMs);
        ports_.key(virtualKey, true);
        if (ownShift) {
            ports_.key(kVkShift, true);
        }
        ports_.sleep(kKeyPaceMs);
    }

    void RunCommand() {
        if (!HasByteAfter()) {
            return;
        }
        uint8_t next = Consume();
        // An optional kill byte after the command byte ends every process of the program's image
        // before the start.
        const bool killFirst = next == kKillFirst;
        if (killFirst) {
            if (!HasByteAfter()) {
                return;
            }
            next = Consume();
        }
        if (next != kQuote) {
            return;  // swallowed
        }
        // The command runs to the next double quote; the search is on raw bytes.
        const size_t close = text_.find(kQuote, position_ + 1);
        if (close == std::string_view::npos) {
            position_ = text_.size();  // nothing run; the job ends
            return;
        }
        const auto command = SplitCommand(text_.substr(position_ + 1, close - position_ - 1));
        // Leaving position_ on the closing quote lets Run step past it, so even a command with an
        // unclosed single quote consumes the whole quoted part.
        position_ = close;
        if (!command) {
            return;
        }
        if (killFirst) {
            ports_.killProgram(ImageNameOfProgram(command->program));
        }
        ports_.runProgram(command->program, command->parameters);
    }

    std::string_view text_;
    const TypingPorts& ports_;
    size_t position_ = 0;
    bool toggles_[3] = {false, false, false};
};

// Shift down, key down, key up, Shift up, with no pauses between.
void TapWithShift(const TypingPorts& ports, uint8_t virtualKey) {
    ports.key(kVkShift, false);
    ports.key(virtualKey, false);
    ports.key(virtualKey, true);
    ports.key(kVkShift, true);
}

}  // namespace

unsigned RunMacro(std::string_view text, const TypingPorts& ports) {
    // Text after the first zero byte is ignored; with no zero byte, find gives npos and the whole
    // text is kept.
    return Interpreter(text.substr(0, text.find('\0')), ports).Run();
}

int TypingThread(std::unique_ptr<TypingJob> job, const TypingPorts& ports) {
    unsigned held = 0;
    bool hooked = false;
    // A stop during this delay skips the hook and all typing, but the end steps still run.
    ports.sleep(kTypingStartDelayMs);
    if (!StopRequested(ports)) {
        ports.setHook();
        hooked = true;
        // Shift is tapped once after the hook is set, before its password-field flag is read.
        ports.key(kVkShift, false);
        ports.key(kVkShift, true);
        if (ports.passwordField() == 1) {
            // For a password field only the message is shown; nothing is typed.
            ports.showPassField();
        } else {
            ports.sleep(kTypingPreparePauseMs);
            if (!StopRequested(ports)) {
                if (ports.capital() == 1) {
                    // When the hook reports Caps Lock on, Caps Lock is tapped with Shift held and
                    // a pause follows.
                    TapWithShift(ports, kVkCapital);
                    ports.sleep(kCapsLockPauseMs);
                }
                TapWithShift(ports, kVkNonConvert);
                held = RunMacro(job->text.view(), ports);
            }
        }
    }
    // Toggles left down by the macro are let up in the order Shift, Ctrl, Alt; held stays 0 when
    // the macro never ran.
    for (int i = 0; i < 3; ++i) {
        if (held & (1u << i)) {
            ports.key(kToggleKeys[i], true);
        }
    }
    if (hooked) {
        ports.releaseHook();
    }
    // Read before the flag is cleared: the ending program waits for the flag, not longer.
    const bool keepDialog = StopRequested(ports);
    job->typingFlag->store(0);
    // The slot text is zeroed as soon as the job ends, not only when the job is deleted.
    job->text.Wipe();
    if (job->resetDialog && !keepDialog) {
        job->resetDialog();
    }
    return 0;
}

void TypingStop::Request() {
    {
        std::lock_guard lock(mutex_);
        // The flag is set under the lock so a sleeper's predicate sees it; the notification after
        // unlocking wakes every sleeper.
        requestedFlag_ = true;
    }
    requested_.notify_all();
}

bool TypingStop::Requested() const {
    std::lock_guard lock(mutex_);
    return requestedFlag_;
}

void TypingStop::Sleep(uint32_t ms) {
    std::unique_lock lock(mutex_);
    // The predicate makes a sleep return at once when the stop was already requested, and keeps
    // spurious wakeups from ending it early.
    requested_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return requestedFlag_; });
}

std::string ImageNameOfProgram(std::string_view program) {
    // Separators are searched outside Shift-JIS pairs: a trail byte may be 0x5C.
    size_t nameStart = 0;
    // After the loop nameStart is just past the last separator found outside a Shift-JIS pair.
    for (size_t i = 0; i < program.size(); ++i) {
        const char c = program[i];
        if (IsLeadByte(uint8_t(c))) {
            ++i;
        } else if (c == '\\' || c == '/' || c == ':') {
            nameStart = i + 1;
        }
    }
    std::string_view name = program.substr(std::min(nameStart, program.size()));
    size_t dot = std::string_view::npos;
    // The last dot outside a pair marks the extension: "app.v2.bat" gives "app.v2.exe".
    for (size_t i = 0; i < name.size(); ++i) {
        if (IsLeadByte(uint8_t(name[i]))) {
            ++i;
        } else if (name[i] == '.') {
            dot = i;
        }
    }
    // With no dot, substr with npos keeps the whole name: "tool" gives "tool.exe", and an empty
    // name gives ".exe".
    return std::string(name.substr(0, dot)) + ".exe";
}

}  // namespace tv
