#include "fresh_machine.h"

namespace tv::test {

void UseFreshMachine() {}

}  // namespace tv::test
