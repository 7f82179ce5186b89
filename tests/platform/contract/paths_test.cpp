/*
 * Checks the folder and file paths that the platform layer derives: the product folder and INI
 * file under Program Files, the executable's own path, folder and INI file, the system folder, and
 * how JoinPath places separators. On the simulated machine the folders are expected under the
 * folder that TV_MACHINE names.
 */
#include "tv/platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "test_host.h"

namespace tv::platform {
namespace {

const std::string kSep(1, PathSeparator());

TEST(PathsTest, ProductFolderAndIniFileLieUnderProgramFiles) {
    auto programFiles = ProgramFilesFolder();
    ASSERT_TRUE(programFiles);
    EXPECT_EQ(ProductFolder(), *programFiles + kSep + "Vonel" + kSep + "tolvane2");
    EXPECT_EQ(ProductIniPath(), *ProductFolder() + kSep + "tolvane2.ini");
    if (contract::SimulatedMachine()) {
        EXPECT_EQ(*programFiles, std::string(std::getenv("TV_MACHINE")) + "/programfiles");
    }
}

TEST(PathsTest, OwnExecutableAndItsIniFile) {
    const std::string self = OwnExecutablePath();
    ASSERT_TRUE(FileExists(self)) << self;
    const std::string folder = OwnExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_FALSE(FileExists(folder));  // a folder is not a file
    EXPECT_EQ(self.substr(0, folder.size() + 1), folder + kSep);

    // The INI name is the executable's name with its last extension replaced by ".ini", or with
    // ".ini" appended when the name has no dot.
    const std::string name = self.substr(folder.size() + 1);
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    EXPECT_EQ(OwnIniPath(), folder + kSep + stem + ".ini");
    EXPECT_NE(stem.find("contract_tests"), std::string::npos) << name;
}

TEST(PathsTest, SystemFolderHoldsTheSystemTools) {
    const std::string system = SystemFolder();
    ASSERT_FALSE(system.empty());
    if (contract::SimulatedMachine()) {
        EXPECT_EQ(system, std::string(std::getenv("TV_MACHINE")) + "/system");
    } else {
        EXPECT_TRUE(FileExists(JoinPath(system, "kernel32.dll"))) << system;
    }
}

TEST(PathsTest, JoinPathPutsOneSeparator) {
    EXPECT_EQ(JoinPath("a", "b"), "a" + kSep + "b");
    // A first part that already ends in a separator gets no second one, and an empty first part
    // gives the second part alone.
    EXPECT_EQ(JoinPath("a" + kSep, "b"), "a" + kSep + "b");
    EXPECT_EQ(JoinPath("", "b"), "b");
    EXPECT_FALSE(FileExists(JoinPath(contract::TestFolder(), "missing.ini")));
}

}  // namespace
}  // namespace tv::platform
