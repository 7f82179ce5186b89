#include <gtest/gtest.h>

#include "freed_memory_watch.h"
#include "test_host.h"
#include "tv/platform/installation_settings.h"

namespace tv::contract {
namespace {

using platform::ReadInstallationSetting;
using platform::ReadSettingBytes;
using platform::ReadSettingNumber;

// The first half of the key below as text and as bytes: either left in a freed block is a leak.
constexpr std::string_view kKeyTextHead = "a1b2c3d4e5f60718";
constexpr std::string_view kKeyBytesHead = "\xa1\xb2\xc3\xd4\xe5\xf6\x07\x18";

// Byte-string settings that hold keys: read or refused, the reader leaves no copy of the text
// nor of the bytes it made in memory that is freed.
TEST(InstallationSettingsTest, KeysLeaveNoCopyInFreedMemory) {
    struct Case {
        const char* what;
        const char* name;
        const char* text;
        bool read;
    };
    const Case cases[] = {
        {"well formed", "AppLoginKey", "a1b2c3d4e5f60718293a4b5c6d7e8f90", true},
        {"upper case", "EventKey", "A1B2C3D4E5F60718293A4B5C6D7E8F90", true},
        {"malformed in its last byte", "NoticeChannelKey", "a1b2c3d4e5f60718293a4b5c6d7e8fzz",
         false},
        {"a byte short", "AppLoginKey", "a1b2c3d4e5f60718293a4b5c6d7e8f", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteTestSetting(c.name, c.text));
        FreedMemoryWatch watch{kKeyTextHead, "A1B2C3D4E5F60718", kKeyBytesHead};
        auto bytes = ReadSettingBytes(c.name, 16);
        ASSERT_EQ(bytes.has_value(), c.read);
        if (bytes) {
            EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(bytes->data()), 8),
                      kKeyBytesHead);
            WipeForTest(bytes->data(), bytes->size());
        }
        bytes.reset();
        EXPECT_EQ(watch.Hits(), 0);
    }
}

TEST(InstallationSettingsTest, NumbersLeaveNoCopyInFreedMemory) {
    ASSERT_TRUE(WriteTestSetting("KeyAccessCode", "918273645"));
    ASSERT_TRUE(WriteTestSetting("KeyConnectedCode", "91827364x"));
    FreedMemoryWatch watch{"9182736"};
    EXPECT_EQ(ReadSettingNumber("KeyAccessCode"), 918273645u);
    EXPECT_FALSE(ReadSettingNumber("KeyConnectedCode"));
    EXPECT_EQ(watch.Hits(), 0);
}

TEST(InstallationSettingsTest, MissingSettingsAreNothing) {
    EXPECT_FALSE(ReadInstallationSetting("NoSuchSetting"));
    EXPECT_FALSE(ReadSettingBytes("NoSuchSetting", 16));
    EXPECT_FALSE(ReadSettingNumber("NoSuchSetting"));
}

// The 32-bit programs must find what the installer wrote for the 64-bit ones, and never a value
// of the 32-bit view (WOW6432Node).
TEST(InstallationSettingsTest, ReadsTheRegistryViewOf64BitPrograms) {
    if (SimulatedMachine()) {
        GTEST_SKIP() << "the simulated machine has one view";
    }
    ASSERT_TRUE(WriteTestSetting("ViewTest", "thirty-two", RegistryView::Programs32));
    EXPECT_NE(ReadInstallationSetting("ViewTest"), "thirty-two");
    ASSERT_TRUE(WriteTestSetting("ViewTest", "sixty-four", RegistryView::Programs64));
    EXPECT_EQ(ReadInstallationSetting("ViewTest"), "sixty-four");
}

}  // namespace
}  // namespace tv::contract
