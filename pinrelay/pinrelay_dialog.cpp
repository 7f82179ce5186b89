/*
 * Runs pinrelay's one dialog. RunPinRelay claims the session's mutex, registers the window class
 * and creates the modeless dialog, whose messages reach PinRelayDialog::OnMessage. Generate reads
 * the PIN into a PinText, passes it to GeneratePinCode with the sources given at construction, and
 * then either fills the code field or shows the outcome's message. Key-in types the code field's
 * text as key events. Closing destroys the dialog, and WM_DESTROY ends the loop.
 */
#include "pinrelay/pinrelay_dialog.h"

#include "core/crypto/secure_wipe.h"
#include "pinrelay/key_in.h"
#include "pinrelay/language.h"
#include "pinrelay_resources.h"
#include "tv/platform/clock.h"
#include "tv/platform/keyboard_input.h"

namespace tv::pinrelay {
namespace {

using platform::WindowHandle;

// The session's instance mutex when no pinrelay runs in the session yet.
std::optional<platform::NamedMutex> ClaimInstance() {
    // A failed Create counts the same as a mutex that already existed: both mean another pinrelay
    // is taken to hold the session.
    auto mutex = platform::NamedMutex::Create(kInstanceMutexName);
    if (!mutex || mutex->AlreadyExisted()) {
        return std::nullopt;
    }
    return mutex;
}

}  // namespace

int MessageOffset(PinOutcome outcome) {
    switch (outcome) {
        case PinOutcome::EnterPin:
            return kEnterPinText;
        case PinOutcome::ConnectKey:
            return kConnectKeyText;
        case PinOutcome::GenerateError:
            return kGenerateErrorText;
        case PinOutcome::Generated:
            break;
    }
    // Only Generated reaches this line, and Generate returns before it asks for a message.
    return 0;
}

std::string PinRelayDialog::Text(int offset) const {
    // Each string's id is languageBase_ plus the offset, so one offset serves every language. A
    // missing string shows as empty text.
    return platform::LoadResourceString(languageBase_ + offset, kTextUnits).value_or("");
}

void PinRelayDialog::Generate(WindowHandle dialog) {
    // A buffer of kChars bytes, terminator included, yields at most 31 characters, which is
    // PinText's limit.
    std::string typed = platform::GetItemTextAnsi(dialog, IDC_PINRELAY_PIN, PinText::kChars);
    PinText pin(typed);
    // The PIN now lives in `pin`, which GeneratePinCode wipes, so this copy is zeroed by hand.
    SecureWipe(reinterpret_cast<uint8_t*>(typed.data()), uint32_t(typed.size()));
    const PinResult result = GeneratePinCode(pin, sources_);
    if (result.outcome == PinOutcome::Generated) {
        platform::SetItemTextAnsi(dialog, IDC_PINRELAY_CODE, result.code);
        return;
    }
    platform::ShowMessageBox(dialog, Text(MessageOffset(result.outcome)), kMessageCaption,
                             kMessageBoxType);
    // Only an empty PIN sends the focus back to the field so the user can type one.
    if (result.outcome == PinOutcome::EnterPin) {
        platform::FocusItem(dialog, IDC_PINRELAY_PIN);
    }
}

// Blocks the dialog for the whole key-in: the user moves the focus meanwhile.
void PinRelayDialog::KeyIn(WindowHandle dialog) {
    const std::string text = platform::GetItemTextAnsi(dialog, IDC_PINRELAY_CODE, kCodeFieldChars);
    platform::SleepMs(kKeyInDelayMs);
    for (const KeyStroke& stroke : KeyInStrokes(text)) {
        platform::SendKeyEvent(stroke.virtualKey, stroke.up);
        if (stroke.pauseAfterMs != 0) {
            platform::SleepMs(stroke.pauseAfterMs);
        }
    }
}

std::optional<intptr_t> PinRelayDialog::OnMessage(WindowHandle dialog, unsigned message,
                                                  uintptr_t wParam, intptr_t) {
    switch (message) {
        case platform::kWmInitDialog:
            platform::SetWindowTitle(dialog, Text(kCaptionText));
            platform::SetItemText(dialog, platform::kIdOk, Text(kGenerateText));
            platform::SetItemText(dialog, IDC_PINRELAY_KEYIN, Text(kKeyInText));
            return 0;
        case platform::kWmCommand:
            switch (platform::CommandId(wParam)) {
                case platform::kIdOk:
                    Generate(dialog);
                    return 1;
                // Esc arrives as IDCANCEL, so it destroys the dialog the same way the close box
                // does.
                case platform::kIdCancel:
                    platform::DestroyDialog(dialog);
                    return 1;
                case IDC_PINRELAY_KEYIN:
                    KeyIn(dialog);
                    return 1;
                default:
                    return std::nullopt;
            }
        case platform::kWmClose:
            platform::DestroyDialog(dialog);
            return 1;
        case platform::kWmDestroy:
            // Quit code 0 is what RunDialogMessageLoop, and so RunPinRelay, returns.
            platform::PostQuit(0);
            return 1;
        default:
            return std::nullopt;
    }
}

int RunPinRelay(int showCommand) {
    // `instance` holds the mutex until RunPinRelay returns, which keeps a second start out for the
    // whole run.
    const auto instance = ClaimInstance();
    if (!instance) {
        return 0;
    }
    platform::InitCommonControls();
    // The procedure must outlive the dialog's windows. As a local, it lasts until the loop ends.
    PinRelayDialog procedure(SelectLanguage(), PlatformPinSources());
    platform::RegisterDialogClass(
        {kWindowClass, IDI_PINRELAY, IDI_PINRELAY_SMALL, platform::kMenuColourBrush}, procedure);
    const WindowHandle dialog = platform::CreateModelessDialog(IDD_PINRELAY, procedure);
    if (dialog == nullptr) {
        return 0;
    }
    platform::ShowDialog(dialog, showCommand);
    return platform::RunDialogMessageLoop(dialog);
}

}  // namespace tv::pinrelay
