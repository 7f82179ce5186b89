#pragma once
// keyfill's program: start-up, the panel's dialog procedure and its tray icon, the same on
// both backends through the desktop facility.

namespace tv {

// The program: single instance, the hidden panel, the message loop until "終了". Its exit
// code.
int RunKeyfill();

}  // namespace tv
