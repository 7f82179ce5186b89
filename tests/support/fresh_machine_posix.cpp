/*
 * Calls TestMachine only to make the machine on first use.
 */
#include "fresh_machine.h"
#include "test_machine.h"

namespace tv::test {

void UseFreshMachine() {
    TestMachine();
}

}  // namespace tv::test
