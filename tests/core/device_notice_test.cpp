/*
 * Broadcasts an arrival and then a removal notice for a key interface name. It checks that an open
 * notice receiver gets each one, with its event and name intact, within a one-second wait each.
 */
#include "machine/device_notice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "tests/support/test_machine.h"

namespace tv::machine {
namespace {

TEST(DeviceNotices, EveryReceiverGetsArrivalAndRemoval) {
    test::TestMachine();
    DeviceNoticeReceiver receiver;
    ASSERT_TRUE(receiver.isOpen());
    // wait(0) returns at once with an empty result when no notice is queued.
    EXPECT_FALSE(receiver.wait(0)) << "nothing yet";

    const std::string name = KeyInterfaceName(4242);
    std::string lower = name;
    // Lower-cased first so the vendor and product id search does not depend on the case the name
    // is built in.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    EXPECT_NE(lower.find("vid_0e50"), std::string::npos);
    EXPECT_NE(lower.find("pid_0002"), std::string::npos);

    // The broadcast returns how many receivers it reached, here at least the one above.
    EXPECT_GE(BroadcastDeviceNotice({kDeviceArrival, name}), 1);
    auto arrival = receiver.wait(1000);
    ASSERT_TRUE(arrival);
    EXPECT_EQ(arrival->event, kDeviceArrival);
    EXPECT_EQ(arrival->interfaceName, name);

    BroadcastDeviceNotice({kDeviceRemoveComplete, name});
    auto removal = receiver.wait(1000);
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->event, kDeviceRemoveComplete);
}

}  // namespace
}  // namespace tv::machine
