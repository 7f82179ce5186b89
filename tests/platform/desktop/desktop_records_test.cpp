// The simulated desktop's box rules and text escaping, which tvmachine and the programs share.

#include <gtest/gtest.h>

#include "machine/desktop.h"
#include "tv/platform/message_box.h"

namespace machine = tv::machine;
using namespace tv::platform;

// Each box type maps to its buttons in order, to the answer the close box gives, and to its record
// name. The close answer is 0 for abortretryignore and yesno, which have no close answer. Icon
// bits in the type must not change any of these.
TEST(DesktopRecords, ButtonsAndCloseBoxOfEachBoxType) {
    struct Case {
        unsigned type;
        std::vector<int> buttons;
        int close;
        std::string_view name;
    };
    const Case cases[] = {
        {kMbOk | kMbIconWarning, {kIdOk}, kIdOk, "ok"},
        {kMbOkCancel, {kIdOk, kIdCancel}, kIdCancel, "okcancel"},
        {kMbAbortRetryIgnore, {kIdAbort, kIdRetry, kIdIgnore}, 0, "abortretryignore"},
        {kMbYesNoCancel | kMbIconQuestion, {kIdYes, kIdNo, kIdCancel}, kIdCancel, "yesnocancel"},
        {kMbYesNo, {kIdYes, kIdNo}, 0, "yesno"},
        {kMbRetryCancel, {kIdRetry, kIdCancel}, kIdCancel, "retrycancel"},
        {kMbCancelTryContinue,
         {kIdCancel, kIdTryAgain, kIdContinue},
         kIdCancel,
         "canceltrycontinue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(machine::BoxButtons(c.type), c.buttons);
        EXPECT_EQ(machine::BoxCloseButton(c.type), c.close);
        EXPECT_EQ(machine::BoxButtonsName(c.type), c.name);
        // Every button id must survive a round trip through its name.
        for (int id : c.buttons) {
            EXPECT_EQ(machine::ButtonFromName(machine::ButtonName(id)), id);
        }
    }
}

TEST(DesktopRecords, IconNames) {
    EXPECT_EQ(machine::BoxIconName(0), "none");
    // Button bits combined with the icon must not change the icon name.
    EXPECT_EQ(machine::BoxIconName(kMbIconError | kMbYesNo), "error");
    EXPECT_EQ(machine::BoxIconName(kMbIconQuestion), "question");
    EXPECT_EQ(machine::BoxIconName(kMbIconWarning), "warning");
    EXPECT_EQ(machine::BoxIconName(kMbIconInformation), "information");
}

// Escaping must remove tabs, newlines and carriage returns, so a text cannot split its record
// field, and unescaping must give the original back.
TEST(DesktopRecords, EscapedTextStaysOneFieldAndComesBackWhole) {
    const std::string texts[] = {"",
                                 "plain",
                                 "tab\there",
                                 "two\nlines\r\n",
                                 "back\\slash\\",
                                 "\\n is not a line break",
                                 "USBキーを接続してください"};
    for (const std::string& text : texts) {
        const std::string escaped = machine::EscapeDesktopText(text);
        EXPECT_EQ(escaped.find_first_of("\t\n\r"), std::string::npos) << escaped;
        EXPECT_EQ(machine::UnescapeDesktopText(escaped), text);
    }
    // A lone backslash at the end is kept as it is.
    EXPECT_EQ(machine::UnescapeDesktopText("end\\"), "end\\");
}
