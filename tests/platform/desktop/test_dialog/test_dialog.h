#pragma once

// The desktop's test dialog: portable code that both entry points run.

namespace tv::test {

// Registers the class, creates the dialog and runs its loop; returns the loop's exit code, or
// 3 when the dialog could not be made.
int RunTestDialog();

}  // namespace tv::test
