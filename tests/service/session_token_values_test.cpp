/*
 * Tests how a session's token values are turned into text and kept in its SessionData registry
 * key: slot numbers to and from text, dropping one trailing lowercase w, the key path, and
 * writing, reading, stamping and clearing the values. The registry is simulated as directories
 * under the test machine. The fixture creates session 5's key in SetUp and removes the whole
 * registry tree in TearDown, so each fixture test starts with that key alone and session 6 never
 * has one.
 */
#include "core/session/session_token_values.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_machine.h"
#include "tv/platform/registry.h"

namespace tv::service {
namespace {

using platform::RegistryAccess;
using platform::RegistryKey;

TEST(SessionTokenText, SlotNumbers) {
    const std::pair<int16_t, const char*> slots[] = {
        {3, "3"}, {-1, "-1"}, {32767, "32767"}, {-32768, "-32768"}};
    for (const auto& [slot, text] : slots) {
        EXPECT_EQ(SlotNoText(slot), text);
        EXPECT_EQ(SlotNoFromText(text), slot);
    }
    // Text that does not start with a digit reads as 0, and reading stops at the first character
    // that is not a digit.
    EXPECT_EQ(SlotNoFromText(""), 0);
    EXPECT_EQ(SlotNoFromText("x1"), 0);
    EXPECT_EQ(SlotNoFromText("12ab"), 12);
    // 65537 does not fit in int16_t and comes back as 1, that is 65537 − 65536: the value wraps
    // instead of being refused.
    EXPECT_EQ(SlotNoFromText("65537"), 1);
}

TEST(SessionTokenText, TrailingLowerW) {
    EXPECT_EQ(WithoutTrailingLowerW("12345w"), "12345");
    EXPECT_EQ(WithoutTrailingLowerW("12345W"), "12345W");
    // Only one trailing lowercase w goes, and an uppercase W is not touched.
    EXPECT_EQ(WithoutTrailingLowerW("12345ww"), "12345w");
    EXPECT_EQ(WithoutTrailingLowerW("w"), "");
    EXPECT_EQ(WithoutTrailingLowerW(""), "");
}

TEST(SessionTokenText, SessionDataKeyPath) {
    EXPECT_EQ(
        SessionDataKeyPath(3),
        "Software\\Microsoft\\Windows\\CurrentVersion\\Authentication\\LogonUI\\SessionData\\3");
}

// Session 5's SessionData key, made as the system would (the suite never creates it).
class SessionTokenValues : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(
            test::TestMachine() +
            "/registry/HKLM/software/microsoft/windows/currentversion/authentication/logonui/"
            "sessiondata/5");
    }
    void TearDown() override { std::filesystem::remove_all(test::TestMachine() + "/registry"); }
    static RegistryKey Key() {
        // The dereference is unchecked and holds only because SetUp created session 5's key.
        return *RegistryKey::Open(SessionDataKeyPath(5), RegistryAccess::All);
    }
};

TEST_F(SessionTokenValues, WrittenPairIsReadBackWithoutTheW) {
    // A 15-character serial still fits the watchdog's size limit; the next test shows that 16
    // characters do not.
    ASSERT_TRUE(WriteTokenValues(5, "123456789012345", -1));
    EXPECT_EQ(Key().ReadString(kTvTokenSlotNo, 6), "-1");  // 2 characters and the terminator
    auto watchdog = ReadTokenValues(5, kWatchdogTokenIdBytes);
    ASSERT_TRUE(watchdog);
    EXPECT_EQ(watchdog->serial, "123456789012345");
    EXPECT_EQ(watchdog->slot, -1);

    // The slot is the int16_t maximum, and the serial comes back without its trailing w.
    ASSERT_TRUE(WriteTokenValues(5, "7777w", 32767));
    EXPECT_EQ(Key().ReadString(kTvTokenSlotNo, 12), "32767");  // 5 characters and the terminator
    auto warden = ReadTokenValues(5, kWardenTokenIdBytes);
    ASSERT_TRUE(warden);
    EXPECT_EQ(warden->serial, "7777");
    EXPECT_EQ(warden->slot, 32767);
}

TEST_F(SessionTokenValues, LongerTokenIdIsMissingForTheWatchdogOnly) {
    auto key = Key();
    // The warden's limit takes up to 127 characters and refuses 128, while the watchdog's already
    // refuses 16.
    key.WriteString(kTvTokenId, std::string(16, '9'));
    key.WriteString(kTvTokenSlotNo, "1");
    EXPECT_FALSE(ReadTokenValues(5, kWatchdogTokenIdBytes));
    EXPECT_TRUE(ReadTokenValues(5, kWardenTokenIdBytes));
    key.WriteString(kTvTokenId, std::string(127, '9'));
    EXPECT_TRUE(ReadTokenValues(5, kWardenTokenIdBytes));
    key.WriteString(kTvTokenId, std::string(128, '9'));
    EXPECT_FALSE(ReadTokenValues(5, kWardenTokenIdBytes));
}

TEST_F(SessionTokenValues, PairNeedsBothValues) {
    Key().WriteString(kTvTokenId, "1");
    EXPECT_FALSE(ReadTokenValues(5, kWardenTokenIdBytes));
}

TEST_F(SessionTokenValues, NoKeyNoValues) {
    // Session 6 has no key: each write fails, the logon time reads as 0, and none of the writes
    // creates the key.
    EXPECT_FALSE(WriteTokenValues(6, "1", 1));
    EXPECT_FALSE(StampLogonTime(6, 100));
    EXPECT_FALSE(WriteLastLoggedOnProvider(6, "{x}"));
    EXPECT_EQ(ReadLogonTime(6), 0);
    EXPECT_FALSE(RegistryKey::Open(SessionDataKeyPath(6), RegistryAccess::Read));
}

TEST_F(SessionTokenValues, ClearRemovesInOrderAndStopsAtTheFirstMissing) {
    StampLogonTime(5, 1700000000);
    ClearTokenValues(5);
    EXPECT_EQ(ReadLogonTime(5), 1700000000);  // no TvTokenId: a fresh session keeps its stamp

    WriteTokenValues(5, "42", 2);
    WriteLastLoggedOnProvider(5, "{6D2A9E41-7C3B-4F05-A8D6-1E9B0C47F2A3}");
    // This time the token id exists, so the clear goes on through the slot and the logon time.
    ClearTokenValues(5);
    auto key = Key();
    EXPECT_FALSE(key.ReadString(kTvTokenId, 256));
    EXPECT_FALSE(key.ReadString(kTvTokenSlotNo, 64));
    EXPECT_EQ(ReadLogonTime(5), 0);
    // The provider value is not among the values ClearTokenValues removes, so it survives.
    EXPECT_EQ(key.ReadString(kLastLoggedOnProvider, 78), "{6D2A9E41-7C3B-4F05-A8D6-1E9B0C47F2A3}");
}

}  // namespace
}  // namespace tv::service
