/*
 * Windows entry point that ignores its arguments and returns the test dialog's exit code.
 */
#include <windows.h>

#include "test_dialog.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return tv::test::RunTestDialog();
}
