/*
 * On Windows tests use the real machine, so both do nothing.
 */
#include "tests/support/test_machine.h"

namespace tv::test {

void PrepareMachine() {}

void RemoveMachine() {}

}  // namespace tv::test
