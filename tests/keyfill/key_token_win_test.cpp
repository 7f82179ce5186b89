// KeyToken on a key of this machine through the stand-in key DLL, whose key file holds the
// key's memory, with the installation settings in the registry: the Windows backend's road.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "key_data_values.h"
#include "key_fixture.h"
#include "keyfill/token_manager.h"

namespace tv {
namespace {

constexpr uint32_t kSerial = 31337;
constexpr char kPin[] = "2580";
constexpr char kWrongPin[] = "0852";

// Writes each test key-memory setting as a REG_SZ value under the settings key. The test calls it
// before the manager opens.
void SetRegistrySettings() {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Vonel\\tolvane2\\Settings", 0,
                                nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Each char widens to one wchar_t, so only ASCII text carries over unchanged. The byte size
    // counts the terminating NUL: "12" becomes 3 wchar_t, or 6 bytes.
    for (const auto& [name, value] : test::TestKeyMemorySettingTexts()) {
        const std::wstring wideName(name.begin(), name.end());
        const std::wstring wideValue(value.begin(), value.end());
        ::RegSetValueExW(key, wideName.c_str(), 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(wideValue.c_str()),
                         DWORD((wideValue.size() + 1) * sizeof(wchar_t)));
    }
    ::RegCloseKey(key);
}

// Returns ReadSlot's result and puts the slot's text in `text`. Whatever ReadSlot prints to stdout
// is captured and dropped.
int Read(KeyToken& token, int slot, const char* pin, std::string& text) {
    uint8_t buffer[256] = {};
    uint32_t length = 0;
    testing::internal::CaptureStdout();
    const int result = token.ReadSlot(slot, pin, buffer, length);
    testing::internal::GetCapturedStdout();
    // The text stops at the first NUL or after 192 bytes, whichever comes first.
    text.assign(reinterpret_cast<char*>(buffer), strnlen(reinterpret_cast<char*>(buffer), 192));
    return result;
}

TEST(KeyTokenOnWindows, ReadsCountsAndWipesThroughTheKeyLibrary) {
    SetRegistrySettings();
    standin::SimulatedKey key = test::ProvisionedKey(kSerial, false);
    test::SealSlotOnKey(key, 3, kPin, test::PlaintextOf("typed text"));
    // The sealed key comes second in the list. Open still yields one token, which is the sealed
    // key with kSerial, while stdout reports both keys.
    const standin::SimulatedKey keys[] = {test::ProvisionedKey(kSerial - 1, true), key};
    test::SetKeys(keys, 2, test::kTestAccessCode);

    TokenManager manager(true);
    testing::internal::CaptureStdout();
    ASSERT_EQ(manager.Open(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "nCount 2\n");
    KeyToken& token = *manager.TokenAt(0);
    EXPECT_EQ(token.serial(), kSerial);

    std::string text;
    ASSERT_EQ(Read(token, 3, kPin, text), 1);
    EXPECT_EQ(text, "typed text");
    EXPECT_EQ(Read(token, 3, kWrongPin, text), 0);
    int32_t previous = -1;
    // After one wrong PIN, the count returns 1 and `previous` is 1.
    EXPECT_EQ(token.CountPinFailure(previous), 1);
    EXPECT_EQ(previous, 1);
    EXPECT_EQ(token.MaxPinFailures(), 7);
    EXPECT_EQ(token.WipeSlot(3), 2);
    // After the wipe, slot 3 opens with the empty-slot PIN and yields no text.
    EXPECT_EQ(Read(token, 3, test::kTestEmptySlotPin, text), 1);
    EXPECT_EQ(text, "");
    // The successful read leaves `previous` at 0 on the next count.
    EXPECT_EQ(token.CountPinFailure(previous), 1);
    EXPECT_EQ(previous, 0);
}

}  // namespace
}  // namespace tv
