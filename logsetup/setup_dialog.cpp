/*
 * Runs logsetup. A command-line switch installs or removes the publisher without a window;
 * otherwise a single-instance modeless dialog offers one toggle button. SetupDialog keeps the
 * language's string base and the loaded caption, and OnMessage calls PressSetupButton on a click,
 * shows the result and refreshes the button text. Show turns a SetupMessage into a message box,
 * reading offset kWriteErrorOffset as the fixed write-error text.
 */
#include "logsetup/setup_dialog.h"

#include "logsetup/language.h"
#include "logsetup/setup_modes.h"
#include "tv/platform/message_box.h"
#include "tv/platform/named_mutex.h"

namespace tv::logsetup {
namespace {

constexpr char kWindowClass[] = "TOLVANE2LOGSETUP";
constexpr char kInstanceMutex[] = "vonel.tolvane2EvtProv";
constexpr int kDialogTemplate = 129;
constexpr int kLargeIcon = 107;
constexpr int kSmallIcon = 108;
constexpr int kButtonId = 1;
constexpr int kCancelId = 2;
// The caption holds 31 characters; other strings are loaded into 512.
constexpr size_t kCaptionUnits = 32;
constexpr size_t kMessageUnits = 512;

}  // namespace

// The caption is loaded once; if the string is missing it stays empty and message boxes get an
// empty title.
SetupDialog::SetupDialog(int languageBase)
    : languageBase_(languageBase),
      caption_(
          platform::LoadResourceString(languageBase + kCaptionText, kCaptionUnits).value_or("")) {}

// A missing string gives an empty text rather than a failure.
std::string SetupDialog::Text(int offset) const {
    return platform::LoadResourceString(languageBase_ + offset, kMessageUnits).value_or("");
}

void SetupDialog::SetButtonText(platform::WindowHandle dialog) const {
    platform::SetItemText(dialog, kButtonId, Text(SetupButtonText()));
}

void SetupDialog::Show(platform::WindowHandle dialog, const SetupMessage& message) const {
    // Offset 0 has no table string, so only other offsets are loaded from the table.
    if (message.textOffset != kWriteErrorOffset) {
        platform::ShowMessageBox(message.owned ? dialog : nullptr, Text(message.textOffset),
                                 caption_, message.type);
    } else if (message.owned) {
        platform::ShowMessageBox(dialog, kWriteErrorText, caption_, message.type);
    } else {
        // A write error outside the dialog gets an empty title instead of the caption.
        platform::ShowMessageBox(nullptr, kWriteErrorText, "", message.type);
    }
}

std::optional<intptr_t> SetupDialog::OnMessage(platform::WindowHandle dialog, unsigned message,
                                               uintptr_t wParam, intptr_t) {
    switch (message) {
        case platform::kWmInitDialog:
            platform::SetWindowTitle(dialog, Text(kCaptionText));
            SetButtonText(dialog);
            return 1;
        case platform::kWmCommand:
            if (platform::CommandId(wParam) == kButtonId) {
                if (auto shown = PressSetupButton()) {
                    Show(dialog, *shown);
                }
                // The text is refreshed after every press, success or not, because it is read from
                // the publisher's current registry state.
                SetButtonText(dialog);
                return 1;
            }
            if (platform::CommandId(wParam) == kCancelId) {
                platform::DestroyDialog(dialog);
                return 1;
            }
            // Other commands are left to default processing.
            return std::nullopt;
        case platform::kWmClose:
            platform::DestroyDialog(dialog);
            return 1;
        case platform::kWmDestroy:
            // Posting quit ends RunDialogMessageLoop, which returns the code 0.
            platform::PostQuit(0);
            return 1;
        default:
            return std::nullopt;
    }
}

int RunLogsetup(std::string_view commandLine, int showCommand) {
    // The language is chosen before the mode, so switch messages use the same strings as the
    // dialog.
    SetupDialog setup(SelectLanguage());
    const SetupMode mode = ModeOfCommandLine(commandLine);
    if (mode != SetupMode::Dialog) {
        if (auto shown = RunSwitch(mode)) {
            setup.Show(nullptr, *shown);
        }
        // The exit code is the same whether the switch did anything, failed or found nothing to
        // do.
        return kSwitchExitCode;
    }
    // Held until the program ends: one dialog per session.
    auto instance = platform::NamedMutex::Create(kInstanceMutex);
    // If the mutex cannot be made or already existed, the program ends with 0 and opens no window.
    if (!instance || instance->AlreadyExisted()) {
        return 0;
    }
    platform::InitCommonControls();
    platform::RegisterDialogClass(
        {kWindowClass, kLargeIcon, kSmallIcon, platform::kMenuColourBrush}, setup);
    platform::WindowHandle dialog = platform::CreateModelessDialog(kDialogTemplate, setup);
    if (dialog == nullptr) {
        return 0;
    }
    platform::ShowDialog(dialog, showCommand);
    // Returns the loop's result, which is the quit code posted on WM_DESTROY.
    return platform::RunDialogMessageLoop(dialog);
}

}  // namespace tv::logsetup
