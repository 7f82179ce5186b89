// The rules of TvWarden2 that need no machine: number conversions, the SessionData token id,
// the action setting, the presence test, the key interface test, "/stop" and the test timings.

#include <gtest/gtest.h>

#include "core/session/leading_decimal.h"
#include "core/session/session_token_values.h"
#include "warden/disconnect_action.h"
#include "warden/disconnect_decision.h"
#include "warden/key_arrival.h"
#include "warden/warden_start.h"
#include "warden/warden_timings.h"

namespace tv {
namespace {

// Digits after optional blanks and one sign are read up to the first non-digit and kept modulo
// 2^16: 70000 - 65536 gives 4464 and 32768 wraps to -32768. A blank between the sign and the digit
// gives 0.
TEST(LeadingDecimal, SlotNumbersWrapAt16Bits) {
    const struct {
        const char* text;
        int16_t slot;
    } cases[] = {{"3", 3},      {"70000", 4464}, {"-1", -1}, {"32767", 32767}, {"32768", -32768},
                 {" +12x", 12}, {"abc", 0},      {"", 0},    {"- 5", 0},       {"\t-7", -7}};
    for (const auto& c : cases) {
        EXPECT_EQ(LeadingDecimalAs16(c.text), c.slot) << c.text;
    }
}

// Unlike the slot, the serial saturates: anything above 2147483647 reads as 2147483647 and
// anything below INT32_MIN as INT32_MIN, and leading zeros are skipped.
TEST(LeadingDecimal, SerialArgumentHeldIn32Bits) {
    const struct {
        const char* text;
        int32_t serial;
    } cases[] = {{"123456", 123456},
                 {"4294967295", 2147483647},
                 {"2147483648", 2147483647},
                 {"99999999999999999999999", 2147483647},
                 {"-2147483649", INT32_MIN},
                 {"0123", 123},
                 {"12ab", 12},
                 {"x1", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(SerialArgument(c.text), c.serial) << c.text;
    }
}

// Case does not matter, but the whole value must match: an empty value, a word with a blank inside
// or after it, or any other word gives Lock. LogOff, signout and logout give LogOff.
TEST(DisconnectAction, WordsOfTheSetting) {
    const struct {
        const char* value;
        DisconnectAction action;
    } cases[] = {{"LOCK", DisconnectAction::Lock},      {"lock", DisconnectAction::Lock},
                 {"", DisconnectAction::Lock},          {"log off", DisconnectAction::Lock},
                 {"logoffx", DisconnectAction::Lock},   {"LogOff", DisconnectAction::LogOff},
                 {"signout", DisconnectAction::LogOff}, {"LOGOUT", DisconnectAction::LogOff},
                 {"None", DisconnectAction::None},      {"none ", DisconnectAction::Lock}};
    for (const auto& c : cases) {
        EXPECT_EQ(ParseDisconnectAction(c.value), c.action) << '"' << c.value << '"';
    }
}

// 4294967295 matches, so serials are printed unsigned, and a count of 10 over a 3-entry list still
// searches all three.
TEST(DisconnectDecision, PresenceTest) {
    const std::vector<uint32_t> keys = {555, 123456, 4294967295u};
    EXPECT_TRUE(LogonKeyPresent(keys, 3, "123456"));
    EXPECT_TRUE(LogonKeyPresent(keys, 3, "4294967295"));
    // Only the first `count` entries, and never past the list.
    EXPECT_FALSE(LogonKeyPresent(keys, 1, "123456"));
    EXPECT_TRUE(LogonKeyPresent(keys, 10, "4294967295"));
    EXPECT_FALSE(LogonKeyPresent(keys, 0, "555"));
    EXPECT_FALSE(LogonKeyPresent(keys, -1, "555"));
    EXPECT_FALSE(LogonKeyPresent({}, 1, "555"));
    // Leading zeros, blanks or a sign never match the printed serial.
    EXPECT_FALSE(LogonKeyPresent(keys, 3, "0123456"));
    EXPECT_FALSE(LogonKeyPresent(keys, 3, " 123456"));
    EXPECT_FALSE(LogonKeyPresent(keys, 3, "+555"));
    EXPECT_FALSE(LogonKeyPresent(keys, 3, ""));
}

// vid_0e50 and pid_0002 must both appear, in any order and any case; another product or vendor
// number fails.
TEST(KeyArrival, InterfaceNameOfTheKey) {
    EXPECT_TRUE(IsKeyInterfaceName(
        "\\\\?\\HID#VID_0E50&PID_0002#7&1a2b3c&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}"));
    EXPECT_TRUE(IsKeyInterfaceName("pid_0002 then vid_0e50"));
    EXPECT_FALSE(IsKeyInterfaceName("\\\\?\\HID#VID_0E50&PID_0003#1"));
    EXPECT_FALSE(IsKeyInterfaceName("\\\\?\\HID#VID_046D&PID_0002#1"));
    EXPECT_FALSE(IsKeyInterfaceName(""));
}

// Matched whole and without regard to case: any extra blank or letter fails.
TEST(WardenStart, StopCommand) {
    EXPECT_TRUE(IsStopCommand("/stop"));
    EXPECT_TRUE(IsStopCommand("/STOP"));
    EXPECT_FALSE(IsStopCommand("/stop "));
    EXPECT_FALSE(IsStopCommand(" /stop"));
    EXPECT_FALSE(IsStopCommand("/stopp"));
    EXPECT_FALSE(IsStopCommand(""));
}

// ParseWardenTimings sets only the names it is given and keeps the product values for the rest. An
// unknown name, a missing '=' or value, or a non-digit in the value fails the whole string.
TEST(WardenTimings, ProductValuesAndTestOverrides) {
    const WardenTimings product;
    EXPECT_EQ(product.firstPollMs, 3500u);
    EXPECT_EQ(product.nextPollMs, 10000u);
    EXPECT_EQ(product.keyPauseMs, 500u);
    auto parsed = ParseWardenTimings("first=300,pause=20,exchange=500");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->firstPollMs, 300u);
    EXPECT_EQ(parsed->nextPollMs, 10000u);
    EXPECT_EQ(parsed->keyPauseMs, 20u);
    EXPECT_EQ(parsed->channel.exchangeWaitMs, 500u);
    EXPECT_FALSE(ParseWardenTimings("first=3x"));
    EXPECT_FALSE(ParseWardenTimings("later=3"));
    EXPECT_FALSE(ParseWardenTimings("first"));
    EXPECT_FALSE(ParseWardenTimings("first="));
}

}  // namespace
}  // namespace tv
