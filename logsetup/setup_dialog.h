#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "logsetup/setup_messages.h"
#include "tv/platform/dialog.h"

namespace tv::logsetup {

// The one-button dialog (template 129, class TOLVANE2LOGSETUP) and the program's start, written
// once for both backends on the platform's desktop.
class SetupDialog : public platform::DialogProcedure {
  public:
    // Loads the caption (string base + 12) of the chosen language.
    explicit SetupDialog(int languageBase);

    // SetupDlgProc: WM_INITDIALOG sets the caption and the button text; the button (id 1,
    // also Enter) installs or removes and says which it did; Esc and the close box destroy
    // the window; WM_DESTROY ends the message loop.
    std::optional<intptr_t> OnMessage(platform::WindowHandle dialog, unsigned message,
                                      uintptr_t wParam, intptr_t lParam) override;

    // Shows a message of the setup: owned by `dialog` when the message asks for an owner.
    void Show(platform::WindowHandle dialog, const SetupMessage& message) const;

  private:
    std::string Text(int offset) const;
    void SetButtonText(platform::WindowHandle dialog) const;

    int languageBase_;
    std::string caption_;
};

// wWinMain: the switches "-i" and "-r" (exit code 1), else the single-instance dialog (exit
// code 0 when another instance runs or the dialog cannot be made, else the quit code).
int RunLogsetup(std::string_view commandLine, int showCommand);

}  // namespace tv::logsetup
