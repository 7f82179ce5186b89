// The resource-script reader of the simulated desktop: the suite's own scripts parse, and the
// rc rules that decide what a dialog looks like (default styles, NOT, strings, includes) hold.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "machine/resource_script.h"

namespace machine = tv::machine;

namespace {

// Binary mode keeps the bytes exact, including UTF-8 text and line endings.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A parse error is reported as a test failure and an empty script is returned, so the caller's
// later checks fail on missing entries.
machine::ResourceScript Parse(const std::string& text,
                              std::vector<machine::ResourceFile> headers = {}) {
    auto result = machine::ParseResourceScript({"t.rc", text}, headers);
    if (auto* error = std::get_if<machine::ResourceScriptError>(&result)) {
        ADD_FAILURE() << error->message;
        return {};
    }
    return std::get<machine::ResourceScript>(result);
}

// Gives the error message, or an empty string when parsing succeeds, so a search for the expected
// error then fails.
std::string ErrorOf(const std::string& text, std::vector<machine::ResourceFile> headers = {}) {
    auto result = machine::ParseResourceScript({"t.rc", text}, headers);
    auto* error = std::get_if<machine::ResourceScriptError>(&result);
    return error ? error->message : "";
}

}  // namespace

// Every .rc file under resources and tests is parsed, offering the .h files of its own folder as
// includable headers. At least two scripts must be found, so a wrong source directory cannot pass
// by finding none.
TEST(ResourceScript, EverySuiteScriptParses) {
    size_t scripts = 0;
    for (const char* root : {"resources", "tests"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(
                 std::string(TV_SOURCE_DIR) + "/" + root)) {
            if (entry.path().extension() != ".rc") {
                continue;
            }
            std::vector<machine::ResourceFile> headers;
            for (const auto& sibling :
                 std::filesystem::directory_iterator(entry.path().parent_path())) {
                if (sibling.path().extension() == ".h") {
                    headers.push_back(
                        {sibling.path().filename().string(), ReadFile(sibling.path())});
                }
            }
            auto result = machine::ParseResourceScript(
                {entry.path().filename().string(), ReadFile(entry.path())}, headers);
            const auto* error = std::get_if<machine::ResourceScriptError>(&result);
            EXPECT_EQ(error, nullptr) << (error ? error->message : "");
            ++scripts;
        }
    }
    EXPECT_GE(scripts, 2u);
}

TEST(ResourceScript, ControlsTakeTheirStatementsDefaultsAndTheGivenStyles) {
    // ID_PIN's parenthesised sum must evaluate, giving control id 1006.
    const machine::ResourceScript script = Parse(R"(
#define IDD 103
#define ID_PIN (1000 + 6)
IDD DIALOGEX 0, 0, 186, 67
STYLE WS_POPUP | WS_VISIBLE
CAPTION "Cap"
CLASS "PinRelay"
FONT 9, "MS UI Gothic"
BEGIN
    EDITTEXT ID_PIN, 43, 17, 67, 13, ES_NUMBER | NOT WS_BORDER
    RTEXT "PIN:", -1, 7, 19, 30, 13, WS_GROUP
    DEFPUSHBUTTON "Go", IDOK, 117, 15, 62, 14, WS_DISABLED
    PUSHBUTTON "Off", 1008, 117, 43, 60, 13, NOT WS_VISIBLE | NOT WS_TABSTOP
    LISTBOX 1004, 7, 7, 51, 77
    CONTROL "C", 7, "Button", BS_AUTOCHECKBOX, 1, 2, 3, 4, WS_EX_CLIENTEDGE
END
)");
    ASSERT_EQ(script.dialogs.count(103), 1u);
    const machine::DialogTemplate& dialog = script.dialogs.at(103);
    EXPECT_EQ(dialog.className, "PinRelay");
    EXPECT_EQ(dialog.caption, "Cap");
    EXPECT_EQ(dialog.fontName, "MS UI Gothic");
    // CAPTION brings WS_CAPTION with it.
    EXPECT_EQ(dialog.style, 0x80000000u | machine::kWsVisible | machine::kWsCaption);
    ASSERT_EQ(dialog.controls.size(), 6u);
    const auto& pin = dialog.controls[0];
    EXPECT_EQ(pin.id, 1006);
    EXPECT_EQ(pin.windowClass, "edit");
    // EDITTEXT starts from WS_CHILD (0x40000000), visible, tab stop and border. NOT WS_BORDER
    // removes the border, and ES_NUMBER is added.
    EXPECT_EQ(pin.style,
              0x40000000u | machine::kWsVisible | machine::kWsTabStop | machine::kEsNumber);
    EXPECT_EQ(dialog.controls[1].id, -1);
    // RTEXT must give a static style of 2 in the low four bits.
    EXPECT_EQ(dialog.controls[1].style & 0xF, 0x2u);  // SS_RIGHT
    EXPECT_TRUE(dialog.controls[2].style & machine::kWsDisabled);
    EXPECT_EQ(dialog.controls[2].style & machine::kBsTypeMask, machine::kBsDefPushButton);
    // NOT clears the default visible and tab-stop bits of PUSHBUTTON.
    EXPECT_EQ(dialog.controls[3].style & (machine::kWsVisible | machine::kWsTabStop), 0u);
    // LISTBOX must carry LBS_NOTIFY although the script gives no style.
    EXPECT_EQ(dialog.controls[4].style & machine::kLbsNotify, machine::kLbsNotify);
    EXPECT_EQ(dialog.controls[5].windowClass, "button");
    // The CONTROL's ninth argument is the extended style, WS_EX_CLIENTEDGE (0x200), and its
    // seventh argument, 3, is the width.
    EXPECT_EQ(dialog.controls[5].exStyle, 0x200u);
    EXPECT_EQ(dialog.controls[5].width, 3);
}

TEST(ResourceScript, StringsMenusAndSkippedResources) {
    const machine::ResourceScript script =
        Parse(R"rc(
#pragma code_page(65001)
#include <windows.h>
#include "ids.h"
LANGUAGE LANG_JAPANESE, SUBLANG_DEFAULT
1 RT_MANIFEST "app.manifest"
IDI_APP ICON "app.ico"
STRINGTABLE
BEGIN
    200 "Error in genrerating PIN"
    401, "PIN生成エラー"
    IDS_QUOTE L"say ""hi""\tnow"
END
ACCEL ACCELERATORS
BEGIN
    "?", 104, ASCII, ALT
END
109 MENU
BEGIN
    POPUP "ファイル(&F)"
    BEGIN
        MENUITEM "終了(&X)", 105
        MENUITEM SEPARATOR
    END
END
)rc",
              {{"ids.h", "#pragma once\n#define IDI_APP 108\n#define IDS_QUOTE 402\n"}});
    EXPECT_TRUE(script.manifest);
    // IDI_APP resolves through ids.h to 108.
    EXPECT_EQ(script.icons, std::vector<int>{108});
    EXPECT_EQ(script.strings.at(200), "Error in genrerating PIN");
    EXPECT_EQ(script.strings.at(401), "PIN生成エラー");
    EXPECT_EQ(script.strings.at(402), "say \"hi\"\tnow");
    ASSERT_EQ(script.menus.at(109).size(), 1u);
    const auto& file = script.menus.at(109)[0];
    EXPECT_EQ(file.text, "ファイル(&F)");
    ASSERT_EQ(file.items.size(), 2u);
    // The popup holds a command item with id 105 followed by a separator.
    EXPECT_EQ(file.items[0].command, 105);
    EXPECT_TRUE(file.items[1].separator);
}

TEST(ResourceScript, ErrorsNameTheFileAndLine) {
    struct Case {
        const char* script;
        const char* error;
    };
    // Most errors carry "t.rc:" and the line of the failing statement. The self-referring macros
    // are matched by message text only.
    const Case cases[] = {
        {"1 DIALOG 0,0,1,1\nBEGIN\n  SLIDER 5, 0,0,1,1\nEND\n",
         "t.rc:3: unsupported control SLIDER"},
        {"#include \"missing.h\"\n", "t.rc:1: cannot find #include \"missing.h\""},
        {"STRINGTABLE\nBEGIN\n  5 \"open\nEND\n", "t.rc:3: string without its closing quote"},
        {"1 DIALOG 0,0,1,1\nBEGIN\n  EDITTEXT NO_SUCH_ID, 0,0,1,1\nEND\n",
         "t.rc:3: unknown name NO_SUCH_ID"},
        {"#define A B\n#define B A\nSTRINGTABLE\nBEGIN\n A \"x\"\nEND\n", "refers to itself"},
        {"#if 1\n", "t.rc:1: unsupported directive #if"},
    };
    for (const Case& c : cases) {
        // ErrorOf runs a second time only to print what the script gave.
        EXPECT_NE(ErrorOf(c.script).find(c.error), std::string::npos)
            << c.script << " gave: " << ErrorOf(c.script);
    }
}
