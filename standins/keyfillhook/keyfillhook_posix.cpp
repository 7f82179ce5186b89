// The stand-in on the simulated machine: a password field is a focused control with the
// password style in a shown window of another program of the session; Caps Lock is on when
// $TV_MACHINE/desktop/capslock/<session> holds "1".

#include <unistd.h>

#include <algorithm>
#include <string>

#include "keyfillhook.h"
#include "machine/desktop.h"
#include "machine/machine.h"
#include "tv/platform/session_self.h"

extern "C" {
int dll_bCapital = 0;
int dll_bPasswordField = 0;
}

namespace {

namespace machine = tv::machine;

bool FocusedPasswordField(uint32_t session) {
    for (const auto& window : machine::ReadWindows()) {
        if (window.session != session || window.pid == ::getpid() || !window.visible) {
            continue;
        }
        for (const auto& control : window.controls) {
            if (control.focused && std::find(control.flags.begin(), control.flags.end(),
                                             "password") != control.flags.end()) {
                return true;
            }
        }
    }
    return false;
}

bool CapsLockOn(uint32_t session) {
    const auto state = machine::ReadMachineFile(
        machine::MachinePath("desktop/capslock/" + std::to_string(session)));
    return state && state->starts_with("1");
}

}  // namespace

extern "C" int SetHook() {
    const uint32_t session = tv::platform::CurrentSessionId();
    dll_bPasswordField = FocusedPasswordField(session) ? 1 : 0;
    dll_bCapital = CapsLockOn(session) ? 1 : 0;
    return 1;
}

extern "C" int ReleaseHook() {
    return 1;
}
