#pragma once
// The typing engine: turns the text of a Data slot into keyboard input for the focused window,
// following the macro language (waits, modifier toggles, raw keys, program starts, Shift-JIS
// characters).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "keyfill/wiped_text.h"

namespace tv {

constexpr uint8_t kVkShift = 0x10;
constexpr uint8_t kVkControl = 0x11;
constexpr uint8_t kVkMenu = 0x12;
constexpr uint8_t kVkCapital = 0x14;
constexpr uint8_t kVkNonConvert = 0x1D;
constexpr uint8_t kVkOem102 = 0xE2;

// The message of a job refused for a password field.
inline constexpr char kPassFieldText[] = "pass field";

// What the engine does to the machine. The program wires the keyboard, the keyboard hook, the
// shell and the dialog; tests record.
struct TypingPorts {
    std::function<void(uint8_t virtualKey, bool up)> key;
    // One character as a Unicode key down and up.
    std::function<void(char16_t unit)> unicode;
    std::function<void(uint32_t ms)> sleep;
    // Program and parameters are bytes of the macro text (Shift-JIS).
    std::function<void(const std::string& program, const std::string& parameters)> runProgram;
    // Ends every process of that image name and waits for it.
    std::function<void(const std::string& image)> killProgram;
    std::function<void()> setHook;
    std::function<void()> releaseHook;
    // The hook's two flags: the target is a password field; Caps Lock is on.
    std::function<int()> passwordField;
    std::function<int()> capital;
    // The "pass field" message; returns when it is closed.
    std::function<void()> showPassField;
    // The first UTF-16 unit of a Shift-JIS byte pair.
    std::function<char16_t(uint8_t lead, uint8_t trail)> convertPair;
    // True once the program ends while the job runs; none: never.
    std::function<bool()> stopRequested;
};

// The program's request that a running job stop because the program ends. Sleeps made through
// it end at once when the request comes.
class TypingStop {
  public:
    void Request();
    bool Requested() const;
    // Sleeps `ms`, or less when the stop is requested meanwhile.
    void Sleep(uint32_t ms);

  private:
    mutable std::mutex mutex_;
    std::condition_variable requested_;
    bool requestedFlag_ = false;
};

// One job, owned by its typing thread.
struct TypingJob {
    TypingJob(std::atomic<int>* flag, std::string_view slotText, std::function<void()> reset)
        : typingFlag(flag), text(slotText), resetDialog(std::move(reset)) {}

    std::atomic<int>* typingFlag;  // the dialog's: 1 while the job runs
    WipedText text;
    // Enables the OK button, hides the dialog and empties the PIN field.
    std::function<void()> resetDialog;
};

// The interpreter: runs the macro text up to its first zero byte. Modifiers it leaves held are
// released by the caller's end steps; returns the three toggle flags (bit 0 Shift, 1 Ctrl,
// 2 Alt) still held.
unsigned RunMacro(std::string_view text, const TypingPorts& ports);

// The thread procedure of a job: waits, arms the hook, prepares the keyboard, types the text
// and runs the end steps. Returns 0. A stop request ends the job after the key it presses has
// gone up; the end steps still release the held modifiers and the hook, clear the typing flag
// and leave the dialog, which goes away with the program, as it is.
int TypingThread(std::unique_ptr<TypingJob> job, const TypingPorts& ports);

// The image name taskkill gets for a program text: folder part stripped, extension replaced
// by ".exe" ("C:\Tools\viewer.com" gives "viewer.exe").
std::string ImageNameOfProgram(std::string_view program);

}  // namespace tv
