#pragma once
// keyfill's panel: the read-and-type command of its dialog and the rules of its start-up,
// free of the desktop; each shell wires the dialog's controls into PanelPorts.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "core/key/key_memory_map.h"
#include "keyfill/typing_engine.h"
#include "tv/platform/dialog.h"

namespace tv {

// The dialog's controls and ids.
constexpr int kOutputButtonId = 1;
constexpr int kPinFieldId = 1003;
constexpr int kDataListId = 1004;

// The texts of the panel.
inline constexpr char kKeyfillCaption[] = "Keyfill";
inline constexpr char kNoKeyText[] = "USBキー未接続";
inline constexpr char kSelectDataText[] = "Dataを選択してください";
inline constexpr char kEnterPinText[] = "Pinを設定してください";
inline constexpr char kReadErrorText[] = "データ読み込みエラー";
inline constexpr char kAnotherInstanceText[] = "Another instance already running";
inline constexpr char kNoMainWindowText[] = "Cannot create the main window";
inline constexpr char kInstanceMutexName[] = "keyfill";

// TargetLocalKey counts as on for "yes", "true", "1", "enable" and "enabled" in any letter case.
bool IsTargetLocalKeyOn(std::string_view value);
// The setting from the program's own INI file, section "Options".
bool ReadTargetLocalKey();

// Slot names "Data1".."Data8" for the list.
std::string SlotName(int slot);

// The process-wide values of the panel.
struct PanelState {
    bool targetLocalKey = false;
    // 1 from the hand-over of a typing job until its end steps.
    std::atomic<int> typingFlag{0};
    // Requested when the program ends: a running job stops and lets its keys go.
    TypingStop stop;
};

struct PanelPorts {
    // The list's selection, -1 for none.
    std::function<int()> selectedData;
    // The PIN field's text as a NUL-terminated string into buffer (at most size - 1 bytes).
    std::function<void(char* buffer, size_t size)> readPin;
    // A warning box owned by the dialog: caption "Keyfill", warning icon, OK button.
    std::function<void(const char* text)> warn;
    std::function<void(int controlId)> focus;
    std::function<void()> disableOutputButton;
    // Enables the output button, hides the dialog and empties the PIN field.
    std::function<void()> resetDialog;
    // Runs TypingThread with the job on a thread of its own.
    std::function<void(std::unique_ptr<TypingJob>)> startTyping;
};

// Command 1: reads the selected Data slot from the first key with the PIN and hands its text
// to the typing engine. Does nothing while a job runs.
void ReadAndType(PanelState& state, const PanelPorts& ports);

// The program ends (its dialog destroyed, its session ending): a running job is asked to stop
// and awaited, at most `waitMs`, until its end steps have released its keys, so no key stays
// down after the program. Later jobs stop at once.
void StopTyping(PanelState& state, uint32_t waitMs = 3000);

// Where the dialog goes when it is shown from the tray: its bottom-right corner on the work
// area's bottom-right corner.
struct ScreenPoint {
    int x = 0;
    int y = 0;
};
ScreenPoint CornerPosition(const platform::ScreenRect& workArea,
                           const platform::ScreenRect& window);

}  // namespace tv
