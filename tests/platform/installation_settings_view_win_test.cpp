// The installation settings are read in the 64-bit registry view (KEY_WOW64_64KEY), where the
// installer writes them, also by the 32-bit programs (keyfill, logsetup), and only for reading:
// users may not write the key.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/registry_open_recorder_win.h"
#include "tv/platform/installation_settings.h"

namespace tv::platform {
namespace {

TEST(InstallationSettingsView, EveryReaderOpensTheKeyForReadingInThe64BitView) {
    struct Case {
        const char* reader;
        void (*read)();
    };
    const Case cases[] = {
        {"text", [] { ReadInstallationSetting("KeyAccessCode"); }},
        {"bytes", [] { ReadSettingBytes("AppLoginKey", 16); }},
        {"number", [] { ReadSettingNumber("KeyAccessCode"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        test::RegistryOpenRecorder recorder;
        ASSERT_TRUE(recorder.active()) << "RegOpenKeyExW is not imported from advapi32";
        c.read();
        const auto& opens = recorder.opens();
        ASSERT_EQ(opens.size(), 1u);
        EXPECT_EQ(opens[0].root, HKEY_LOCAL_MACHINE);
        EXPECT_EQ(opens[0].path, L"SOFTWARE\\Vonel\\tolvane2\\Settings");
        EXPECT_EQ(opens[0].rights & (KEY_WOW64_64KEY | KEY_WOW64_32KEY), REGSAM(KEY_WOW64_64KEY));
        EXPECT_EQ(opens[0].rights & ~REGSAM(KEY_READ | KEY_WOW64_64KEY), 0u)
            << "rights beyond reading";
    }
}

}  // namespace
}  // namespace tv::platform
