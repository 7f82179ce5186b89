#include <gtest/gtest.h>

#include <string>

#include "child_roles.h"
#include "test_host.h"

// Each test runs in a process of its own (one ctest entry per test) on a fresh machine.
int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--child") {
        return tv::contract::RunChild(argc - 2, argv + 2);
    }
    tv::contract::MachineScope machine;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
