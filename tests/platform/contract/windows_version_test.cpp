#include "tv/platform/windows_version.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_host.h"

namespace tv::platform {
namespace {

TEST(WindowsVersionTest, AgreesWithTheSystemsVersion) {
    if (contract::SimulatedMachine()) {
        EXPECT_TRUE(IsWindows8OrLater());  // a machine without the property is Windows 10
        return;
    }
    auto expected = contract::SystemVersionIs8OrLater();
    ASSERT_TRUE(expected);
    EXPECT_EQ(IsWindows8OrLater(), *expected);
}

// The machine property is read at every call, so a machine set to Windows 7 takes effect at
// once.
TEST(WindowsVersionTest, SimulatedMachineFollowsItsProperty) {
    if (!contract::SimulatedMachine()) {
        GTEST_SKIP() << "machine property of the simulated machine";
    }
    const std::string folder = std::string(std::getenv("TV_MACHINE")) + "/machine";
    std::filesystem::create_directories(folder);
    struct Case {
        const char* version;
        bool expected;
    };
    const Case cases[] = {
        {"6.1", false},   {"6.2", true},        {"6.3", true},     {"10.0", true}, {"5.2", false},
        {"6.1\n", false}, {"10.0.19045", true}, {"garbage", true}, {"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        std::ofstream(folder + "/windows_version", std::ios::binary) << c.version;
        EXPECT_EQ(IsWindows8OrLater(), c.expected);
    }
}

}  // namespace
}  // namespace tv::platform
