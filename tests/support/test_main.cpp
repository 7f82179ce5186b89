/*
 * Runs every test inside one simulated machine, made first and removed afterwards.
 */
#include <gtest/gtest.h>

#include "tests/support/test_machine.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    tv::test::PrepareMachine();
    const int result = RUN_ALL_TESTS();
    tv::test::RemoveMachine();
    return result;
}
