/*
 * Posix entry point that runs the test dialog and returns its exit code.
 */
#include "test_dialog.h"

int main() {
    return tv::test::RunTestDialog();
}
