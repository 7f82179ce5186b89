// tvmachine's key verbs as scripts use them.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/key/usb_key_access.h"
#include "machine/device_notice.h"
#include "tests/support/bounded_child_posix.h"
#include "tests/support/test_machine.h"

extern char** environ;

namespace tv {
namespace {

int Tvmachine(std::initializer_list<std::string> words) {
    std::vector<std::string> args{TVMACHINE_PATH};
    args.insert(args.end(), words);
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    const auto status = test::WaitChildWithin(pid, "tvmachine to end");
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

TEST(TvmachineKeys, PlugAndUnplugRaiseDeviceNotices) {
    test::TestMachine();
    test::SetSetting("KeyAccessCode", "55");
    machine::DeviceNoticeReceiver window;
    ASSERT_TRUE(window.isOpen());

    ASSERT_EQ(Tvmachine({"key", "plug", "1234"}), 0);
    auto arrival = window.wait(2000);
    ASSERT_TRUE(arrival);
    EXPECT_EQ(arrival->event, machine::kDeviceArrival);
    EXPECT_EQ(arrival->interfaceName, machine::KeyInterfaceName(1234));
    UsbKeyAccess keys(55);
    EXPECT_EQ(keys.count(), 1);
    EXPECT_EQ(keys.serial(1), 1234);

    ASSERT_EQ(Tvmachine({"key", "unplug", "1234"}), 0);
    auto removal = window.wait(2000);
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->event, machine::kDeviceRemoveComplete);
    EXPECT_EQ(keys.count(), 0);

    EXPECT_NE(Tvmachine({"key", "unplug", "1234"}), 0) << "no such key";
    EXPECT_NE(Tvmachine({"client", "end", "9"}), 0) << "no peer";
}

}  // namespace
}  // namespace tv
