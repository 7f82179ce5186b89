// keyfill on Windows: the program is the same on both backends (keyfill_dialog.cpp).

#include <windows.h>

#include "keyfill/keyfill_dialog.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return tv::RunKeyfill();
}
