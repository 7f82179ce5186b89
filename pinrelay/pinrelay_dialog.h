#pragma once

// pinrelay's dialog: the window class "PinRelay" whose procedure is also the dialog procedure
// of template 103, written once for both backends on the platform's dialogs.

#include <cstdint>
#include <optional>

#include "pinrelay/pin_code.h"
#include "tv/platform/dialog.h"
#include "tv/platform/message_box.h"
#include "tv/platform/named_mutex.h"

namespace tv::pinrelay {

constexpr char kInstanceMutexName[] = "vonel.pinrelay";
constexpr char kWindowClass[] = "PinRelay";

// String offsets from the language base.
constexpr int kCaptionText = 10;
constexpr int kGenerateText = 11;
constexpr int kConnectKeyText = 12;
constexpr int kGenerateErrorText = 14;
constexpr int kEnterPinText = 15;
constexpr int kKeyInText = 16;

// Every message box: caption "PinRelay", warning icon, OK button.
constexpr char kMessageCaption[] = "PinRelay";
constexpr unsigned kMessageBoxType = platform::kMbOk | platform::kMbIconWarning;

// Loaded strings fill a buffer of 512 wide characters.
constexpr size_t kTextUnits = 512;

// The string offset of a failed generation's message; 0 for a generated code.
int MessageOffset(PinOutcome outcome);

class PinRelayDialog : public platform::DialogProcedure {
  public:
    PinRelayDialog(int languageBase, PinSources sources)
        : languageBase_(languageBase), sources_(sources) {}

    std::optional<intptr_t> OnMessage(platform::WindowHandle dialog, unsigned message,
                                      uintptr_t wParam, intptr_t lParam) override;

  private:
    std::string Text(int offset) const;
    void Generate(platform::WindowHandle dialog);
    void KeyIn(platform::WindowHandle dialog);

    int languageBase_;
    PinSources sources_;
};

// The program: one instance per session (a second ends at once with 0, showing nothing), the
// language, the class and the modeless dialog shown with `showCommand`, then its message loop.
// Returns 0 on an early end, else the quit code.
int RunPinRelay(int showCommand);

}  // namespace tv::pinrelay
