/*
 * Runs keyfill as a hidden modeless dialog with a tray icon. RunKeyfill allows only one instance
 * through a named mutex, registers the dialog class with a static procedure, creates the panel
 * hidden and runs the message loop. The procedure sets up the slot list, the tray icon and its
 * menu, and the sockets in remote mode; it routes button and menu commands and tears everything
 * down. DialogPorts adapts the dialog's controls to PanelPorts, so ReadAndType makes no desktop
 * calls. Typing runs on a detached thread that checks the shared stop object, which StopTyping
 * triggers.
 */
#include "keyfill/keyfill_dialog.h"

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/crypto/secure_wipe.h"
#include "keyfill/keyfill_panel.h"
#include "keyfill/signal_start.h"
#include "keyfill/token_manager.h"
#include "keyfill/typing_ports.h"
#include "keyfill_resources.h"
#include "tv/platform/dialog.h"
#include "tv/platform/message_box.h"
#include "tv/platform/named_mutex.h"
#include "tv/platform/tray_icon.h"
#include "tv/platform/udp_socket.h"

namespace tv {
namespace {

using platform::WindowHandle;

// Tray notifications arrive as this private message, and OnMessage routes them to ShowTrayMenu.
constexpr unsigned kTrayCallback = platform::kWmApp + 10;
constexpr unsigned kTrayIconId = 9500;
constexpr char kClassName[] = "TvKeyfill";
constexpr char kTrayTip[] = "Keyfill";

// The ports capture the dialog handle by value and the stop object by reference. The typing thread
// uses the stop object after the command returns, which is why PanelState is never destroyed.
PanelPorts DialogPorts(WindowHandle dialog, TypingStop& stop) {
    PanelPorts ports;
    ports.selectedData = [dialog] { return platform::ListSelection(dialog, kDataListId); };
    ports.readPin = [dialog](char* buffer, size_t size) {
        std::string pin = platform::GetItemTextAnsi(dialog, kPinFieldId, size);
        // Keeps one byte for the NUL, so with size 64 a 100-character field yields 63 characters.
        // size must be at least 1.
        const size_t n = std::min(pin.size(), size - 1);
        pin.copy(buffer, n);
        buffer[n] = '\0';
        SecureWipe(reinterpret_cast<uint8_t*>(pin.data()), uint32_t(pin.size()));
    };
    ports.warn = [dialog](const char* text) {
        platform::ShowMessageBox(dialog, text, kKeyfillCaption,
                                 platform::kMbIconWarning | platform::kMbOk);
    };
    ports.focus = [dialog](int id) { platform::FocusItem(dialog, id); };
    ports.disableOutputButton = [dialog] { platform::EnableItem(dialog, kOutputButtonId, false); };
    ports.resetDialog = [dialog] {
        platform::EnableItem(dialog, kOutputButtonId, true);
        platform::ShowDialog(dialog, platform::kSwHide);
        platform::SetItemText(dialog, kPinFieldId, "");
    };
    ports.startTyping = [&stop](std::unique_ptr<TypingJob> job) {
        TypingPorts typing = SystemTypingPorts();
        // The job's waits and stop checks go through the shared stop object, so a stop request
        // reaches a running job.
        typing.sleep = [&stop](uint32_t ms) { stop.Sleep(ms); };
        typing.stopRequested = [&stop] { return stop.Requested(); };
        // Nothing joins the detached thread. StopTyping waits on typingFlag instead.
        std::thread([job = std::move(job), typing = std::move(typing)]() mutable {
            TypingThread(std::move(job), typing);
        }).detach();
    };
    return ports;
}

class KeyfillDialog : public platform::DialogProcedure {
  public:
    explicit KeyfillDialog(PanelState& state) : state_(state) {}

    std::optional<intptr_t> OnMessage(WindowHandle dialog, unsigned message, uintptr_t wParam,
                                      intptr_t lParam) override {
        // The registered id is 0 until InitDialog, and the check keeps message 0 from matching
        // then. When the shell announces a new taskbar, the icon is added again.
        if (taskbarCreated_ != 0 && message == taskbarCreated_) {
            UpdateTrayIcon(dialog, 0);
            return 1;
        }
        switch (message) {
            case platform::kWmInitDialog:
                InitDialog(dialog);
                return 1;
            case platform::kWmCommand:
                Command(dialog, platform::CommandId(wParam));
                return 1;
            case kTrayCallback:
                ShowTrayMenu(dialog, wParam, lParam);
                return 1;
            // Closing only hides the panel; only the tray menu's exit entry destroys it.
            case platform::kWmClose:
                platform::ShowDialog(dialog, platform::kSwHide);
                return 0;
            case platform::kWmDestroy:
                Destroy(dialog);
                return 1;
            case platform::kWmEndSession:
                // The session ends and the program with it, without WM_DESTROY.
                if (wParam != 0) {
                    StopTyping(state_);
                }
                return 0;
            default:
                return std::nullopt;
        }
    }

  private:
    void InitDialog(WindowHandle dialog) {
        // In remote mode the sockets facility is held in sockets_ until Destroy, and the signal
        // helper is started.
        if (UseRemoteKeys(state_.targetLocalKey) == 1) {
            sockets_.emplace(2, 0);
            EnsureSignalRunning();
        }
        // One entry per slot, so list index i is slot i + 1, which ReadAndType undoes with
        // selection + 1.
        for (int slot = 1; slot <= kSlotCount; ++slot) {
            platform::ListAddText(dialog, kDataListId, SlotName(slot));
        }
        platform::ListSelect(dialog, kDataListId, 0);
        platform::FocusItem(dialog, kDataListId);
        // Registered before the first icon is added, so a taskbar restart from then on is caught.
        taskbarCreated_ = platform::RegisterWindowMessageName("TaskbarCreated");
        UpdateTrayIcon(dialog, 0);
        menu_.AppendItem(IDM_KEYFILL_OUTPUT, "出力");
        menu_.AppendSeparator();
        menu_.AppendItem(IDM_KEYFILL_EXIT, "終了");
        // Item 0 is the output entry.
        menu_.SetDefaultItem(0);
    }

    void Command(WindowHandle dialog, int id) {
        switch (id) {
            case kOutputButtonId:
                // The ports are rebuilt for each command, over the state's single stop object.
                ReadAndType(state_, DialogPorts(dialog, state_.stop));
                break;
            case platform::kIdCancel:
                platform::ShowDialog(dialog, platform::kSwHide);
                break;
            case IDM_KEYFILL_EXIT:
                platform::DestroyDialog(dialog);
                break;
            case IDM_KEYFILL_OUTPUT:
                ShowAtWorkAreaCorner(dialog);
                break;
            default:
                break;
        }
    }

    static void ShowAtWorkAreaCorner(WindowHandle dialog) {
        const auto work = platform::WorkArea();
        const auto bounds = platform::WindowBounds(dialog);
        // If either rectangle is unavailable, the dialog is shown wherever it last was.
        if (work && bounds) {
            const ScreenPoint at = CornerPosition(*work, *bounds);
            platform::MoveWindowTo(dialog, at.x, at.y);
        }
        platform::ShowDialog(dialog, platform::kSwShow);
        platform::FocusItem(dialog, kDataListId);
    }

    // Operation 0 adds the icon, 2 deletes it; nothing but adding while none was added.
    void UpdateTrayIcon(WindowHandle dialog, int operation) {
        if (operation == 0) {
            if (platform::AddTrayIcon(dialog, kTrayIconId, kTrayCallback, IDI_KEYFILL_SMALL,
                                      kTrayTip)) {
                trayIconAdded_ = 1;
            }
        } else if (operation == 2 && trayIconAdded_ == 1) {
            platform::DeleteTrayIcon(dialog, kTrayIconId);
            trayIconAdded_ = 0;
        }
    }

    void ShowTrayMenu(WindowHandle dialog, uintptr_t, intptr_t lParam) {
        // Only a right-button release opens the menu; other mouse notifications are ignored.
        if (lParam != platform::kWmRButtonUp) {
            return;
        }
        // Bringing the dialog to the front before tracking, then posting a null message
        // afterwards, lets the tray menu close when the user clicks elsewhere.
        platform::SetForeground(dialog);
        menu_.Track(dialog);
        platform::PostWindowMessage(dialog, platform::kWmNull, 0, 0);
    }

    void Destroy(WindowHandle dialog) {
        // Typing is stopped first, so no key is left down once the loop ends.
        StopTyping(state_);
        if (UseRemoteKeys(state_.targetLocalKey) == 1) {
            sockets_.reset();
        }
        UpdateTrayIcon(dialog, 2);
        // Ends RunDialogMessageLoop, after which RunKeyfill calls StopTyping once more. That call
        // returns at once when no job is running.
        platform::PostQuit(0);
    }

    PanelState& state_;
    std::optional<platform::SocketsStartup> sockets_;
    platform::PopupMenu menu_;
    int trayIconAdded_ = 0;
    unsigned taskbarCreated_ = 0;
};

}  // namespace

int RunKeyfill() {
    // Never destroyed: a typing thread that does not stop in time still refers to it.
    static PanelState& state = *new PanelState;
    state.targetLocalKey = ReadTargetLocalKey();
    // The mutex is held by this local for the program's whole run.
    auto mutex = platform::NamedMutex::Create(kInstanceMutexName);
    if (!mutex || mutex->AlreadyExisted()) {
        // Released before the message box, so a failed start does not hold the name while the box
        // is open.
        mutex.reset();
        platform::ShowMessageBox(nullptr, kAnotherInstanceText, kKeyfillCaption,
                                 platform::kMbIconError);
        return 0;
    }
    platform::InitCommonControls();
    // Static because the registered class and the dialog refer to the procedure for the program's
    // whole run.
    static KeyfillDialog procedure(state);
    platform::RegisterDialogClass(
        {kClassName, IDI_KEYFILL, IDI_KEYFILL_SMALL, platform::kMenuColourBrush}, procedure);
    const WindowHandle dialog = platform::CreateModelessDialog(IDD_KEYFILL_PANEL, procedure);
    if (dialog == nullptr) {
        platform::ShowMessageBox(nullptr, kNoMainWindowText, kKeyfillCaption,
                                 platform::kMbIconError);
        return 0;
    }
    // The panel starts hidden and is shown only through the tray menu's output entry.
    platform::ShowDialog(dialog, platform::kSwHide);
    const int exitCode = platform::RunDialogMessageLoop(dialog);
    // Covers a loop that ended without WM_DESTROY.
    StopTyping(state);
    return exitCode;
}

}  // namespace tv
