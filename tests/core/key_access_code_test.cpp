/*
 * Checks how the access code text converts to a 32-bit integer and how it loads from the
 * installation. Conversion must zero the whole text buffer, whether it succeeds or not.
 */
#include "core/key/key_access_code.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/test_machine.h"

namespace tv {
namespace {

TEST(KeyAccessCode, ConvertsAndWipesTheText) {
    struct Case {
        const char* text;
        bool ok;
        int32_t code;
    };
    // Only plain decimal digits convert: empty text, a letter, a leading space, and 15 digits
    // beyond int32 all fail.
    const Case cases[] = {
        {"4711", true, 4711}, {"0", true, 0},    {"", false, 0},
        {"12a", false, 0},    {" 12", false, 0}, {"123456789012345", false, 0},
    };
    for (const auto& c : cases) {
        char text[16] = {};
        std::strncpy(text, c.text, sizeof text);
        auto code = ConvertKeyAccessCode(text);
        EXPECT_EQ(bool(code), c.ok) << c.text;
        if (code) {
            EXPECT_EQ(*code, c.code);
        }
        // All 16 bytes are checked, including those past the text.
        for (char byte : text) {
            EXPECT_EQ(byte, 0) << c.text;
        }
    }
}

TEST(KeyAccessCode, ComesFromTheInstallation) {
    test::TestMachine();
    // A trailing newline is accepted; 20 digits overflow and give nothing.
    test::SetSetting("KeyAccessCode", "31337\n");
    EXPECT_EQ(LoadKeyAccessCode(), 31337);
    test::SetSetting("KeyAccessCode", "12345678901234567890");
    EXPECT_FALSE(LoadKeyAccessCode());
}

}  // namespace
}  // namespace tv
