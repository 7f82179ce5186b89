// The token list of a console session over the simulated machine's keys on port 85.

#include <gtest/gtest.h>

#include "machine/key_store.h"
#include "tests/support/test_machine.h"
#include "tv/platform/named_mutex.h"
#include "warden/key_arrival.h"
#include "warden/token_list.h"

namespace tv {
namespace {

using machine::KeyStore;

class TokenListTest : public testing::Test {
  protected:
    // Each test starts with access code 7351 and with no key files, so no key is plugged.
    void SetUp() override {
        test::SetSetting("KeyAccessCode", "7351");
        for (const auto& file : keys_.keyFiles()) {
            std::remove(file.c_str());
        }
    }

    void Plug(uint32_t serial) {
        standin::SimulatedKey key;
        key.serial = serial;
        ASSERT_TRUE(keys_.plug(key));
    }
    void Unplug(uint32_t serial) { ASSERT_TRUE(keys_.unplug(serial)); }

    // Serial and key number of each entry.
    std::vector<std::pair<uint32_t, uint16_t>> Listed() {
        std::vector<std::pair<uint32_t, uint16_t>> listed;
        for (const auto& entry : list_.Entries()) {
            EXPECT_EQ(entry.owner, &list_);
            listed.emplace_back(entry.serial, entry.keyNumber);
        }
        return listed;
    }

    using Listing = std::vector<std::pair<uint32_t, uint16_t>>;

    KeyStore keys_ = KeyStore::Local();
    DisconnectDecision decision_{{"100", 1}, DisconnectAction::None};
    WardenTimings timings_ = [] {
        WardenTimings timings;
        // keyPauseMs goes from its product value of 500 down to 0.
        timings.keyPauseMs = 0;
        return timings;
    }();
    std::optional<platform::NamedMutex> detect_ =
        platform::NamedMutex::Create("Global\\TestDetect");
    // Declared after decision_ and timings_, so both are already built when list_ is given them.
    TokenList list_{platform::NamedMutex::Create(kRebuildMutexName), false, decision_, timings_};
};

TEST_F(TokenListTest, RefreshListsThePluggedKeysInOrder) {
    Plug(100);
    Plug(200);
    EXPECT_EQ(list_.Refresh(), 2);
    EXPECT_EQ(Listed(), (Listing{{100, 1}, {200, 2}}));
    Unplug(100);
    EXPECT_EQ(list_.Refresh(), 1);
    EXPECT_EQ(Listed(), (Listing{{200, 1}}));
}

TEST_F(TokenListTest, RemovalOfTheSecondKeyKeepsTheLogonKeyWithItsNewNumber) {
    Plug(300);
    Plug(100);
    list_.Refresh();
    // Keys 300 and 100 were numbers 1 and 2; pulling 300 makes 100 number 1.
    Unplug(300);
    EXPECT_EQ(list_.RefreshTokensOnRemoval(&*detect_), 1);
    EXPECT_EQ(Listed(), (Listing{{100, 1}}));
}

TEST_F(TokenListTest, RemovalOfEveryKeyEmptiesTheList) {
    Plug(100);
    Plug(200);
    Plug(300);
    list_.Refresh();
    // Two keys pulled, one notice.
    Unplug(100);
    Unplug(300);
    // With 100 and 300 gone, 200 becomes key 1.
    EXPECT_EQ(list_.RefreshTokensOnRemoval(nullptr), 1);
    EXPECT_EQ(Listed(), (Listing{{200, 1}}));
    Unplug(200);
    EXPECT_EQ(list_.RefreshTokensOnRemoval(&*detect_), 0);
    EXPECT_TRUE(Listed().empty());
}

TEST_F(TokenListTest, RemovalAddsNoUnlistedKey) {
    Plug(100);
    list_.Refresh();
    Plug(200);
    // The count returned is of the keys plugged, which is 2, while the removal refresh keeps only
    // the entry that was already listed.
    EXPECT_EQ(list_.RefreshTokensOnRemoval(&*detect_), 2);
    EXPECT_EQ(Listed(), (Listing{{100, 1}}));
}

TEST_F(TokenListTest, ArrivalAddsNewKeysOnceAndRenumbersListedOnes) {
    Plug(100);
    Plug(200);
    list_.Refresh();
    Unplug(100);
    Plug(300);
    Plug(100);
    // The keys are now 200, 300 and 100 as numbers 1, 2 and 3. Listed entries keep their places
    // and take their new numbers, and 300 is appended.
    list_.AddTokensOnArrival(&*detect_);
    EXPECT_EQ(Listed(), (Listing{{100, 3}, {200, 1}, {300, 2}}));
    // A second arrival with nothing new adds nothing.
    list_.AddTokensOnArrival(nullptr);
    EXPECT_EQ(Listed().size(), 3u);
}

TEST_F(TokenListTest, KeyWhoseSerialFailsIsNotListedAndItsEntryIsDropped) {
    Plug(100);
    Plug(0);
    Plug(2147483648u);
    Plug(200);
    // Keys 100, 0, 2147483648 and 200 are numbers 1 to 4. Only serials 100 and 200 are listed,
    // each with its own number, 1 and 4.
    EXPECT_EQ(list_.Refresh(), 2);
    EXPECT_EQ(Listed(), (Listing{{100, 1}, {200, 4}}));
    ASSERT_TRUE(keys_.update(1, [](standin::SimulatedKey& key) {
        key.serial = 0;
        return true;
    }));
    // Key 1's serial now reads 0, so entry 100 is dropped, while the count is still the 4 keys
    // plugged.
    EXPECT_EQ(list_.RefreshTokensOnRemoval(&*detect_), 4);
    EXPECT_EQ(Listed(), (Listing{{200, 4}}));
    // The library refusing every call drops the rest.
    test::SetSetting("KeyAccessCode", "1111");
    EXPECT_EQ(list_.RefreshTokensOnRemoval(&*detect_), 4);
    EXPECT_TRUE(Listed().empty());
}

// Which device notices update the list and when the decision acts (action none: nothing is
// done, only the result tells).
TEST_F(TokenListTest, DeviceNoticesOfTheKeyAlone) {
    const std::string key = "\\\\?\\HID#VID_0E50&PID_0002#1#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    const std::string other =
        "\\\\?\\HID#VID_046D&PID_0002#1#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    KeyArrival arrival(list_);
    Plug(100);
    Plug(200);
    list_.Refresh();
    Unplug(100);
    // Another vendor's device, or a notice other than arrival and removal: nothing runs.
    EXPECT_FALSE(arrival.OnDeviceChange(kDeviceRemoveComplete, other));
    EXPECT_FALSE(arrival.OnDeviceChange(0x8001, key));
    EXPECT_EQ(Listed(), (Listing{{100, 1}, {200, 2}}));
    Plug(100);
    Plug(300);
    // The keys are now 100 and 300, numbers 1 and 2, while the list still holds 100 and 200.
    Unplug(200);
    // The second key pulled: its entry goes, the logon key stays and the decision lets it be.
    EXPECT_FALSE(arrival.OnDeviceChange(kDeviceRemoveComplete, key));
    EXPECT_EQ(Listed(), (Listing{{100, 1}}));
    EXPECT_FALSE(arrival.OnDeviceChange(kDeviceArrival, key));
    EXPECT_EQ(Listed(), (Listing{{100, 1}, {300, 2}}));
    Unplug(100);
    // Only now is serial 100, the decision's logon key, gone, so the removal notice reports that
    // the decision acts.
    EXPECT_TRUE(arrival.OnDeviceChange(kDeviceRemoveComplete, key));
    EXPECT_EQ(Listed(), (Listing{{300, 1}}));
}

TEST_F(TokenListTest, WithoutAccessCodeNoKeyIsListed) {
    // Removing the setting holds for this test only, since SetUp writes it again.
    test::RemoveSetting("KeyAccessCode");
    Plug(100);
    EXPECT_EQ(list_.Refresh(), 0);
}

TEST_F(TokenListTest, ReleaseRightAfterStartStopsTheKeyThread) {
    Plug(100);
    // InitTokenList lists the one plugged key; an immediate Release returns 0 and leaves the list
    // empty.
    EXPECT_EQ(InitTokenList(list_), 1);
    EXPECT_EQ(list_.Release(), 0);
    EXPECT_TRUE(Listed().empty());
}

}  // namespace
}  // namespace tv
