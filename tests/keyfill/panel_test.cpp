// The panel's read-and-type command against provisioned keys: its four warnings, the slot it
// reads, and the typing flag that keeps a second job from starting.

#include "keyfill/keyfill_panel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "key_data_fixture.h"

namespace tv {
namespace {

using test::KeyDataMachine;
using test::KeyPlace;
using test::ProvisionedKey;

// Every slot in these tests is written under this PIN, and FakeDialog types it by default, so a
// test that leaves `pin` alone reads its slot without error.
constexpr char kPin[] = "1357";

// The dialog as the command sees it, recording what it is told.
struct FakeDialog {
    // Index of the chosen row in the data list, where -1 means nothing is chosen; row n reads slot
    // n + 1, so the default 0 reads slot 1, 2 reads slot 3, and 4 reads the empty slot 5.
    int selection = 0;
    std::string pin = kPin;
    // Kept in the order the warnings arrive; the tests compare the whole vector, so a second
    // warning fails them just as a missing one would.
    std::vector<std::string> warnings;
    std::vector<int> focus;
    // What the command read from the PIN field, as GetDlgItemTextA fills a buffer of its size.
    std::string pinRead;
    // Starts enabled; disableOutputButton clears it and resetDialog sets it again, so a finished
    // job that calls resetDialog brings it back to true.
    bool buttonEnabled = true;
    // Takes ownership of a started job; it stays null when the command stops before typing.
    std::unique_ptr<TypingJob> job;

    // Every port captures `this`, so the dialog must outlive the ports and any job whose
    // resetDialog is still to run.
    PanelPorts Ports() {
        PanelPorts ports;
        ports.selectedData = [this] { return selection; };
        ports.readPin = [this](char* buffer, size_t size) {
            // strncpy copies at most size - 1 characters and adds no terminator when the PIN is
            // longer, so the next line ends the buffer; a 70-character PIN leaves 63 characters
            // when size is 64.
            std::strncpy(buffer, pin.c_str(), size - 1);
            buffer[size - 1] = '\0';
            pinRead = buffer;
        };
        ports.warn = [this](const char* text) { warnings.push_back(text); };
        ports.focus = [this](int id) { focus.push_back(id); };
        ports.disableOutputButton = [this] { buttonEnabled = false; };
        ports.resetDialog = [this] { buttonEnabled = true; };
        ports.startTyping = [this](std::unique_ptr<TypingJob> started) {
            job = std::move(started);
        };
        return ports;
    }
};

// One warning case: the dialog's selection and PIN, the single warning expected, and the control
// ids expected to get focus.
struct Case {
    const char* name;
    int selection;
    const char* pin;
    const char* warning;
    std::vector<int> focus;
};

class PanelWarnings : public ::testing::TestWithParam<Case> {};

// Each case must stop with exactly one warning, the listed focus, no job, the button still enabled
// and the typing flag back at 0.
TEST_P(PanelWarnings, EndTheCommandWithTheDialogUnchanged) {
    // A working key whose slot 1 holds "abc" under kPin, so only the case's selection or PIN can
    // make the command fail.
    KeyDataMachine machine(KeyPlace::Local);
    machine.Plug(ProvisionedKey(701, false));
    machine.WriteSlotText(701, 1, kPin, "abc");
    PanelState state;
    FakeDialog dialog;
    dialog.selection = GetParam().selection;
    dialog.pin = GetParam().pin;
    ReadAndType(state, dialog.Ports());
    EXPECT_EQ(dialog.warnings, std::vector<std::string>{GetParam().warning});
    EXPECT_EQ(dialog.focus, GetParam().focus);
    EXPECT_EQ(dialog.job, nullptr);
    EXPECT_TRUE(dialog.buttonEnabled);
    // A warning path that left the flag at 1 would make every later command refuse to start, as
    // SecondCommandWhileTypingStartsNoJob shows.
    EXPECT_EQ(state.typingFlag.load(), 0);
}

// A missing selection focuses the data list and an empty PIN focuses the PIN field; a wrong PIN
// and the empty slot 5 both give the read error without moving focus.
INSTANTIATE_TEST_SUITE_P(
    Panel, PanelWarnings,
    ::testing::Values(Case{"NoSelection", -1, kPin, kSelectDataText, {kDataListId}},
                      Case{"EmptyPin", 0, "", kEnterPinText, {kPinFieldId}},
                      Case{"WrongPin", 0, "9999", kReadErrorText, {}},
                      Case{"EmptySlotWithAnyPin", 4, kPin, kReadErrorText, {}}),
    [](const auto& test) { return std::string(test.param.name); });

// No key is plugged and the selection is -1, so the result is either kNoKeyText or
// kSelectDataText; getting only kNoKeyText, with no focus, shows the key check runs first.
TEST(Panel, NoKeyWarnsBeforeLookingAtTheDialog) {
    KeyDataMachine machine(KeyPlace::Local);
    PanelState state;
    FakeDialog dialog;
    dialog.selection = -1;
    ReadAndType(state, dialog.Ports());
    EXPECT_EQ(dialog.warnings, std::vector<std::string>{kNoKeyText});
    EXPECT_TRUE(dialog.focus.empty());
}

// Slot 2 holds other text, so getting "third..." shows that row 2 reads slot 3 rather than slot 2.
TEST(Panel, Data3ReadsSlot3AndHandsItsTextOver) {
    KeyDataMachine machine(KeyPlace::Local);
    machine.Plug(ProvisionedKey(702, false));
    machine.WriteSlotText(702, 2, kPin, "second");
    machine.WriteSlotText(702, 3, kPin, "third\x07x02!");
    PanelState state;
    FakeDialog dialog;
    dialog.selection = 2;
    ReadAndType(state, dialog.Ports());
    EXPECT_TRUE(dialog.warnings.empty());
    ASSERT_NE(dialog.job, nullptr);
    EXPECT_EQ(dialog.job->text.view(), "third\x07x02!");
    // The job holds the state's own flag so it can clear that flag when it ends; until then the
    // flag reads 1.
    EXPECT_EQ(dialog.job->typingFlag, &state.typingFlag);
    EXPECT_EQ(state.typingFlag.load(), 1);
    EXPECT_FALSE(dialog.buttonEnabled);
    // Calls the job's resetDialog the way it would run at the end of typing, which enables the
    // button again.
    dialog.job->resetDialog();
    EXPECT_TRUE(dialog.buttonEnabled);
}

// Both keys hold text in slot 1, and the job gets the text of 705, the first key plugged.
TEST(Panel, OnlyTheFirstKeyIsRead) {
    KeyDataMachine machine(KeyPlace::Local);
    machine.Plug(ProvisionedKey(705, false));
    machine.Plug(ProvisionedKey(706, false));
    machine.WriteSlotText(705, 1, kPin, "first");
    machine.WriteSlotText(706, 1, kPin, "second");
    PanelState state;
    FakeDialog dialog;
    ReadAndType(state, dialog.Ports());
    ASSERT_NE(dialog.job, nullptr);
    EXPECT_EQ(dialog.job->text.view(), "first");
}

// The slot's PIN is 63 characters and the dialog holds 70; the read succeeds only because the
// command keeps the first 63, which are exactly the slot's PIN.
TEST(Panel, PinIsCutAt63Characters) {
    const std::string pin63(63, '7');
    KeyDataMachine machine(KeyPlace::Local);
    machine.Plug(ProvisionedKey(707, false));
    machine.WriteSlotText(707, 1, pin63.c_str(), "long pin");
    PanelState state;
    FakeDialog dialog;
    dialog.pin = pin63 + "8901234";
    ReadAndType(state, dialog.Ports());
    EXPECT_EQ(dialog.pinRead, pin63);
    ASSERT_NE(dialog.job, nullptr);
    EXPECT_EQ(dialog.job->text.view(), "long pin");
}

// The first job is kept in `first`, so the typing flag stays at 1; because the empty PIN raises no
// warning, the second command must return before it looks at the dialog at all.
TEST(Panel, SecondCommandWhileTypingStartsNoJob) {
    KeyDataMachine machine(KeyPlace::Local);
    machine.Plug(ProvisionedKey(703, false));
    machine.WriteSlotText(703, 1, kPin, "abc");
    PanelState state;
    FakeDialog dialog;
    ReadAndType(state, dialog.Ports());
    ASSERT_NE(dialog.job, nullptr);
    auto first = std::move(dialog.job);
    dialog.pin.clear();  // a second command would warn if it ran at all
    ReadAndType(state, dialog.Ports());
    EXPECT_EQ(dialog.job, nullptr);
    EXPECT_TRUE(dialog.warnings.empty());
}

TEST(Panel, RemoteKeyAtTheClientIsRead) {
    KeyDataMachine machine(KeyPlace::Remote);
    machine.Plug(ProvisionedKey(704, false));
    machine.WriteSlotText(704, 1, kPin, "remote");
    machine.StartPeer();
    PanelState state;
    FakeDialog dialog;
    ReadAndType(state, dialog.Ports());
    EXPECT_TRUE(dialog.warnings.empty());
    ASSERT_NE(dialog.job, nullptr);
    EXPECT_EQ(dialog.job->text.view(), "remote");
}

// The accepted words are yes, true, 1, enable and enabled in any letter case; a trailing space, a
// prefix such as "enabl", extra characters or "on" all count as off.
TEST(Panel, TargetLocalKeyWords) {
    for (const char* on : {"yes", "TRUE", "1", "Enable", "ENABLED", "eNaBlEd"}) {
        EXPECT_TRUE(IsTargetLocalKeyOn(on)) << on;
    }
    for (const char* off : {"", "no", "on", "0", "yes ", "enabl", "true1"}) {
        EXPECT_FALSE(IsTargetLocalKeyOn(off)) << off;
    }
}

// The window is placed at the work area's bottom-right corner: x = 1024 - 200 = 824 and y = 738 -
// 150 = 588, or 768 - 150 = 618 when the area ends at 768. A left edge of 60 leaves x at 824
// because x depends only on the right edge.
TEST(Panel, CornerOfTheWorkArea) {
    const platform::ScreenRect window{10, 20, 210, 170};  // 200 x 150
    EXPECT_EQ(CornerPosition({0, 0, 1024, 738}, window).x, 824);
    EXPECT_EQ(CornerPosition({0, 0, 1024, 738}, window).y, 588);
    // Taskbar at the top or on the left: the work area starts further in.
    EXPECT_EQ(CornerPosition({0, 30, 1024, 768}, window).y, 618);
    EXPECT_EQ(CornerPosition({60, 0, 1024, 768}, window).x, 824);
}

}  // namespace
}  // namespace tv
