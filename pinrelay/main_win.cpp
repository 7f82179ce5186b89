// pinrelay on Windows: the entry. The dialog, its class and procedure are in tv_pinrelay.

#include <windows.h>

#include "pinrelay/pinrelay_dialog.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    return tv::pinrelay::RunPinRelay(showCommand);
}
