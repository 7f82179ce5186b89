/*
 * Checks the TemporaryFile contract. Create must give distinct paths whose file names begin with
 * the prefix, and each file must exist until its object is destroyed. WriteAndHold must store
 * content that reads back byte for byte, and on Windows a held file must refuse appends and
 * deletion. On the simulated machine each file must sit directly in the machine's temp folder.
 */
#include "tv/platform/temporary_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "test_host.h"
#include "tv/platform/paths.h"

namespace tv::platform {
namespace {

std::string FileName(const std::string& path) {
    // Keeps the part after the last slash or backslash. With neither, find_last_of gives npos, and
    // npos + 1 wraps to 0, so the whole path comes back; for example "C:\t\vnl1" gives "vnl1".
    return path.substr(path.find_last_of("\\/") + 1);
}

std::string ReadWhole(const std::string& path) {
    // Binary mode stops line-ending translation, so the comparison sees the exact bytes.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

TEST(TemporaryFileTest, UniqueNamesWithThePrefixAreDeletedWithTheObject) {
    std::string first;
    {
        auto a = TemporaryFile::Create("vnl");
        auto b = TemporaryFile::Create("vnl");
        ASSERT_TRUE(a && b);
        first = a->path();
        EXPECT_NE(a->path(), b->path());
        EXPECT_EQ(FileName(a->path()).substr(0, 3), "vnl");
        EXPECT_TRUE(FileExists(a->path()));
        if (contract::SimulatedMachine()) {
            EXPECT_EQ(a->path().substr(0, a->path().rfind('/')),
                      std::string(std::getenv("TV_MACHINE")) + "/temp");
        }
    }
    // Both objects were destroyed when the scope closed, so the first file must already be gone.
    EXPECT_FALSE(FileExists(first));
}

TEST(TemporaryFileTest, HeldFileIsReadableWithItsWholeContent) {
    auto file = TemporaryFile::Create("vnl");
    ASSERT_TRUE(file);
    // Over 64 KiB of content with quotes, a backslash and non-ASCII bytes, so a short write or a
    // changed encoding would show.
    const std::string content = "<a b=\"C:\\\xe6\x97\xa5 x\"/>\n" + std::string(70000, 'x');
    ASSERT_TRUE(file->WriteAndHold(content));
    EXPECT_EQ(ReadWhole(file->path()), content);
}

TEST(TemporaryFileTest, HeldFileCannotBeChangedOrDeletedOnWindows) {
    if (contract::SimulatedMachine()) {
        GTEST_SKIP() << "the simulated machine has no share modes";
    }
    auto file = TemporaryFile::Create("vnl");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->WriteAndHold("held"));
    {
        std::ofstream writer(file->path(), std::ios::binary | std::ios::app);
        // The held file must not open for appending while the object holds it.
        EXPECT_FALSE(writer.is_open());
    }
    // std::remove returns nonzero on failure, and the content must survive both attempts.
    EXPECT_NE(std::remove(file->path().c_str()), 0);
    EXPECT_EQ(ReadWhole(file->path()), "held");
}

}  // namespace
}  // namespace tv::platform
