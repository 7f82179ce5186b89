// pinrelay on the simulated machine: the same dialog on the session's desktop, shown normally.

#include "pinrelay/pinrelay_dialog.h"

int main() {
    return tv::pinrelay::RunPinRelay(tv::platform::kSwShowNormal);
}
