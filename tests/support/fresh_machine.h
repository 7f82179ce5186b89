#pragma once

namespace tv::test {

// What a test of the platform needs before it starts: a fresh simulated machine on Linux;
// nothing on Windows, where the test runs on the machine itself.
void UseFreshMachine();

}  // namespace tv::test
