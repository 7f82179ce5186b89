#include "tv/platform/registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "test_host.h"

namespace tv::platform {
namespace {

// Every test works under a key of its own, made with the raw registry first: the facility
// itself never creates keys.
class RegistryTest : public testing::Test {
  protected:
    void SetUp() override {
        path_ = "Software\\TvContract\\" + contract::UniqueName("Session");
        ASSERT_TRUE(contract::CreateTestKey(path_));
    }
    void TearDown() override { contract::DeleteTestKey(path_); }

    RegistryKey OpenAll() {
        auto key = RegistryKey::Open(path_, RegistryAccess::All);
        EXPECT_TRUE(key.has_value());
        return std::move(*key);
    }

    std::string path_;
};

TEST_F(RegistryTest, MissingKeyIsNeitherOpenedNorCreated) {
    const std::string missing = path_ + "\\SessionData\\7";
    EXPECT_FALSE(RegistryKey::Open(missing, RegistryAccess::All));
    EXPECT_FALSE(RegistryKey::Open(missing, RegistryAccess::Read));
    EXPECT_FALSE(RegistryKey::Open(path_ + "\\SessionData", RegistryAccess::Read));
    EXPECT_FALSE(RegistryKey::Open("..\\..\\..\\settings", RegistryAccess::Read));
}

TEST_F(RegistryTest, NamesIgnoreCase) {
    auto key = OpenAll();
    ASSERT_TRUE(key.WriteString("TvTokenId", "123456"));
    ASSERT_TRUE(key.WriteQword("LogonTime", 1700000000));

    std::string upper = path_;
    for (char& c : upper) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    auto again = RegistryKey::Open(upper, RegistryAccess::Read);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ReadString("TVTOKENID", 256), "123456");
    EXPECT_EQ(again->ReadString("tvtokenid", 256), "123456");
    EXPECT_EQ(again->ReadQword("logontime"), 1700000000);
}

// A reader gives its buffer size in bytes; the value is stored as UTF-16 with its terminator
// and is missing when that does not fit.
TEST_F(RegistryTest, StringFitsItsBufferOrIsMissing) {
    struct Case {
        std::string value;
        size_t bufferBytes;
        bool fits;
    };
    const Case cases[] = {
        {"123456789012345", 32, true},    // 15 characters fill 32 bytes exactly
        {"1234567890123456", 32, false},  // one more does not fit and is not cut
        {"1234567890123456", 34, true},
        {"-1", 6, true},
        {"-1", 5, false},
        {"32767", 12, true},
        {"", 2, true},
        {"", 1, false},
        {"", 0, false},
        {"\xE6\x97\xA5\xE6\x9C\xAC", 6, true},  // two Japanese characters, one unit each
        {"\xE6\x97\xA5\xE6\x9C\xAC", 5, false},
        {"\xF0\x9F\x98\x80", 6, true},  // one character outside the BMP: two units
        {"\xF0\x9F\x98\x80", 4, false},
    };
    auto key = OpenAll();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value + " in " + std::to_string(c.bufferBytes) + " bytes");
        ASSERT_TRUE(key.WriteString("Value", c.value));
        auto read = key.ReadString("Value", c.bufferBytes);
        EXPECT_EQ(read.has_value(), c.fits);
        if (read) {
            EXPECT_EQ(*read, c.value);
        }
    }
}

TEST_F(RegistryTest, QwordRoundTripsSignedValues) {
    auto key = OpenAll();
    for (int64_t value : {int64_t(0), int64_t(1700000000), int64_t(-30), INT64_MAX, INT64_MIN}) {
        ASSERT_TRUE(key.WriteQword("LogonTime", value));
        EXPECT_EQ(key.ReadQword("LogonTime"), value);
    }
    EXPECT_FALSE(key.ReadQword("Missing"));
}

// Types are not tested on reading: a value is taken by its bytes, as the system returns them.
TEST_F(RegistryTest, ReadsIgnoreTheValueType) {
    auto key = OpenAll();
    ASSERT_TRUE(key.WriteString("Short", "ab"));       // 6 bytes: 'a' 0 'b' 0 0 0
    ASSERT_TRUE(key.WriteString("Long", "abcd"));      // 10 bytes: more than a qword
    ASSERT_TRUE(key.WriteQword("Time", 0x0062'0061));  // the bytes of "ab" and a terminator
    EXPECT_EQ(key.ReadQword("Short"), 0x0062'0061);
    EXPECT_FALSE(key.ReadQword("Long"));
    EXPECT_EQ(key.ReadString("Time", 8), "ab");
}

TEST_F(RegistryTest, ReadOnlyKeyRefusesChanges) {
    {
        auto key = OpenAll();
        ASSERT_TRUE(key.WriteString("TvTokenId", "42"));
    }
    auto key = RegistryKey::Open(path_, RegistryAccess::Read);
    ASSERT_TRUE(key);
    EXPECT_FALSE(key->WriteString("TvTokenId", "43"));
    EXPECT_FALSE(key->WriteQword("LogonTime", 1));
    EXPECT_FALSE(key->DeleteValue("TvTokenId"));
    EXPECT_EQ(key->ReadString("TvTokenId", 32), "42");
    EXPECT_FALSE(key->ReadQword("LogonTime"));
}

TEST_F(RegistryTest, DeleteRemovesTheValueOnce) {
    auto key = OpenAll();
    ASSERT_TRUE(key.WriteString("TvTokenSlotNo", "3"));
    ASSERT_TRUE(key.WriteString("TvTokenSlotNo", "-1"));
    EXPECT_EQ(key.ReadString("TvTokenSlotNo", 64), "-1");
    EXPECT_TRUE(key.DeleteValue("tvtokenslotno"));
    EXPECT_FALSE(key.ReadString("TvTokenSlotNo", 64));
    EXPECT_FALSE(key.DeleteValue("TvTokenSlotNo"));
}

// A write that comes after the key was deleted (a session that went away) does not bring the
// key back.
TEST_F(RegistryTest, WriteToDeletedKeyFails) {
    auto key = OpenAll();
    contract::DeleteTestKey(path_);
    EXPECT_FALSE(key.WriteQword("LogonTime", 5));
    EXPECT_FALSE(RegistryKey::Open(path_, RegistryAccess::Read));
}

// The simulated machine's layout is shared with tvmachine: one folder per key segment and one
// file per value, names lower-cased.
TEST_F(RegistryTest, SimulatedLayoutIsSharedWithTvmachine) {
    if (!contract::SimulatedMachine()) {
        GTEST_SKIP() << "layout of the simulated machine";
    }
    std::string folder = std::string(std::getenv("TV_MACHINE")) + "/registry/HKLM/";
    for (char c : path_) {
        folder.push_back(c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c))));
    }
    auto key = OpenAll();
    ASSERT_TRUE(key.WriteString("TvTokenId", "0123w"));
    ASSERT_TRUE(key.WriteQword("LogonTime", -7));
    const auto content = [&](const std::string& file) {
        std::ifstream in(folder + "/" + file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    EXPECT_EQ(content("tvtokenid"), "REG_SZ\n0123w");
    EXPECT_EQ(content("logontime"), "REG_QWORD\n-7");

    std::ofstream(folder + "/lastloggedonprovider", std::ios::binary)
        << "REG_SZ\n{6D2A9E41-7C3B-4F05-A8D6-1E9B0C47F2A3}";
    std::ofstream(folder + "/stamp", std::ios::binary) << "REG_QWORD\n18446744073709551615\n";
    EXPECT_EQ(key.ReadString("LastLoggedOnProvider", 78), "{6D2A9E41-7C3B-4F05-A8D6-1E9B0C47F2A3}");
    EXPECT_EQ(key.ReadQword("Stamp"), -1);

    // A value name cannot reach outside its key's folder.
    EXPECT_FALSE(key.WriteString("../escape", "x"));
    EXPECT_FALSE(key.WriteString("..", "x"));
}

}  // namespace
}  // namespace tv::platform
