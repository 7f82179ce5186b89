/*
 * Holds the panel's logic without desktop calls: the TargetLocalKey setting, slot names, the
 * read-and-type command, the stop wait and the corner placement. ReadAndType opens a TokenManager,
 * reads one slot of the first key with the PIN, and hands the text to a typing job through
 * PanelPorts. The PIN and text sit in WipedBuffer, so every return zeroes them. typingFlag marks a
 * running job; it is set here and awaited by StopTyping.
 */
#include "keyfill/keyfill_panel.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include "base/ascii_text.h"
#include "core/crypto/secure_wipe.h"
#include "keyfill/signal_start.h"
#include "keyfill/token_manager.h"
#include "tv/platform/ini_file.h"
#include "tv/platform/paths.h"

namespace tv {
namespace {

constexpr size_t kPinBufferSize = 64;
constexpr size_t kSlotTextBufferSize = 256;
constexpr size_t kSettingBufferChars = 16;

// Zeroes a secret buffer when the scope ends, on every path.
template <size_t N>
struct WipedBuffer {
    std::array<char, N> bytes{};
    ~WipedBuffer() { SecureWipe(reinterpret_cast<uint8_t*>(bytes.data()), uint32_t(N)); }
};

}  // namespace

bool IsTargetLocalKeyOn(std::string_view value) {
    static constexpr std::string_view kOn[] = {"yes", "true", "1", "enable", "enabled"};
    // Case is ignored, so "YES" and "Enabled" count as on, while "no", "" and "2" do not.
    return std::any_of(std::begin(kOn), std::end(kOn),
                       [value](std::string_view word) { return EqualIgnoringCase(value, word); });
}

bool ReadTargetLocalKey() {
    // The default "no" leaves the option off when the setting is missing. At most 16 characters
    // are read.
    return IsTargetLocalKeyOn(platform::ReadIniString(platform::OwnIniPath(), "Options",
                                                      "TargetLocalKey", "no", kSettingBufferChars));
}

std::string SlotName(int slot) {
    return "Data" + std::to_string(slot);
}

void ReadAndType(PanelState& state, const PanelPorts& ports) {
    // A second command while a job runs is ignored without any warning.
    if (state.typingFlag.load() == 1) {
        return;
    }
    EnsureSignalRunning();
    auto manager = std::make_unique<TokenManager>(state.targetLocalKey);
    manager->Open();
    if (manager->Count() == 0) {
        ports.warn(kNoKeyText);
        return;
    }
    // Only the first key is used, even when several are present.
    KeyToken* token = manager->TokenAt(0);
    const int selection = ports.selectedData();
    if (selection < 0) {
        ports.warn(kSelectDataText);
        manager.reset();
        ports.focus(kDataListId);
        return;
    }
    WipedBuffer<kPinBufferSize> pin;
    ports.readPin(pin.bytes.data(), pin.bytes.size());
    // Forces a terminator even if readPin filled the whole buffer.
    pin.bytes.back() = '\0';
    if (pin.bytes[0] == '\0') {
        ports.warn(kEnterPinText);
        manager.reset();
        ports.focus(kPinFieldId);
        return;
    }
    WipedBuffer<kSlotTextBufferSize> text;
    uint32_t length = 0;
    if (token->ReadSlot(selection + 1, pin.bytes.data(),
                        reinterpret_cast<uint8_t*>(text.bytes.data()), length) != 1) {
        ports.warn(kReadErrorText);
        return;
    }
    // Ends the text at length, clamped to 255; a length of 300 puts the NUL at index 255. The
    // string_view also stops at any earlier NUL.
    text.bytes[std::min<size_t>(length, kSlotTextBufferSize - 1)] = '\0';
    // The manager is released before typing starts, so no key stays open during the job.
    manager.reset();
    // Set before the hand-over, so a click during setup already finds a job running.
    state.typingFlag.store(1);
    auto job = std::make_unique<TypingJob>(&state.typingFlag, std::string_view(text.bytes.data()),
                                           ports.resetDialog);
    ports.disableOutputButton();
    ports.startTyping(std::move(job));
}

void StopTyping(PanelState& state, uint32_t waitMs) {
    constexpr uint32_t kPollMs = 10;
    state.stop.Request();
    // Polls every 10 ms and stops early once the flag drops; the default 3000 allows at most 300
    // waits. The stop request stays set afterwards.
    for (uint32_t waited = 0; state.typingFlag.load() == 1 && waited < waitMs; waited += kPollMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

ScreenPoint CornerPosition(const platform::ScreenRect& workArea,
                           const platform::ScreenRect& window) {
    // A work area with right 1920 and bottom 1040 and a 300×200 window give (1620, 840). The work
    // area's left and top edges are not used.
    return {workArea.right - (window.right - window.left),
            workArea.bottom - (window.bottom - window.top)};
}

}  // namespace tv
