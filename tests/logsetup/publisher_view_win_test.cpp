// logsetup asks for the publisher key in the 64-bit registry view (KEY_WOW64_64KEY), where
// wevtutil.exe installs it, also from its 32-bit build.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "logsetup/publisher_key.h"
#include "tests/support/registry_open_recorder_win.h"

namespace tv::logsetup {
namespace {

std::wstring Wide(const char* text) {
    return std::wstring(text, text + std::strlen(text));
}

TEST(PublisherViewTest, PublisherKeyIsOpenedForReadingInThe64BitView) {
    test::RegistryOpenRecorder recorder;
    ASSERT_TRUE(recorder.active()) << "RegOpenKeyExW is not imported from advapi32";
    IsPublisherRegistered();
    const auto& opens = recorder.opens();
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].root, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(opens[0].path, Wide(kPublisherKey));
    EXPECT_EQ(opens[0].rights, REGSAM(KEY_READ | KEY_WOW64_64KEY));
}

}  // namespace
}  // namespace tv::logsetup
