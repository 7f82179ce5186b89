// logsetup's rules that need no machine: the language choice, the command line and the filling
// of the manifest template.

#include <gtest/gtest.h>

#include "logsetup/language.h"
#include "logsetup/manifest_template.h"
#include "logsetup/setup_modes.h"

namespace tv::logsetup {
namespace {

constexpr uint16_t kJapaneseUi = 0x0411;
constexpr uint16_t kGermanUi = 0x0407;
constexpr uint16_t kEnglishUi = 0x0409;
const std::optional<std::string_view> kNoFile;

TEST(LanguageTest, OwnFileThenProductFileThenUiLanguage) {
    const struct {
        std::optional<std::string_view> product;
        std::optional<std::string_view> own;
        uint16_t ui;
        int base;
    } cases[] = {
        {"ENG", "JPN", kEnglishUi, kJapaneseBase},
        {"JPN", "ENG", kJapaneseUi, kEnglishBase},
        {"JPN", "xyz", kEnglishUi, kJapaneseBase},
        {kNoFile, kNoFile, kJapaneseUi, kJapaneseBase},
        {kNoFile, kNoFile, kGermanUi, kEnglishBase},
        {kNoFile, kNoFile, 0x0811, kJapaneseBase},  // any Japanese sublanguage
        {"GER", kNoFile, kJapaneseUi, kEnglishBase},
        {kNoFile, "ROM", kJapaneseUi, kEnglishBase},
        {"jpn", kNoFile, kEnglishUi, kJapaneseBase},
        {kNoFile, "Jpn", kEnglishUi, kJapaneseBase},
        {"JPNX", kNoFile, kEnglishUi, kEnglishBase},
        {kNoFile, "JPN ", kEnglishUi, kEnglishBase},
        {"???", "???", kJapaneseUi, kJapaneseBase},
        {"", "", kEnglishUi, kEnglishBase},
        {"JPN", "GER", kJapaneseUi, kEnglishBase},  // GER in the own file wins, then is English
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseLanguageBase(c.product, c.own, c.ui), c.base)
            << c.product.value_or("(none)") << " / " << c.own.value_or("(none)") << " / "
            << std::hex << c.ui;
    }
}

TEST(SetupModeTest, OnlyTheWholeSwitchIgnoringCaseLeavesTheDialog) {
    const struct {
        const char* line;
        SetupMode mode;
    } cases[] = {
        {"-i", SetupMode::Install}, {"-I", SetupMode::Install}, {"-r", SetupMode::Remove},
        {"-R", SetupMode::Remove},  {"-i ", SetupMode::Dialog}, {" -i", SetupMode::Dialog},
        {"/i", SetupMode::Dialog},  {"-ir", SetupMode::Dialog}, {"", SetupMode::Dialog},
        {"-x", SetupMode::Dialog},  {"i", SetupMode::Dialog},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModeOfCommandLine(c.line), c.mode) << "'" << c.line << "'";
    }
}

TEST(ManifestTemplateTest, PathFillsEveryPlaceWholeAndEscaped) {
    const std::string path = "C:\\Program Files\\A&B <\"x'>\\\xe6\x97\xa5\xe6\x9c\xac\\Logprov.dll";
    auto manifest = FillManifestTemplate("<p r=\"%s\" m=\"%s\" q=\"%s\" t=\"100%%\"/>", path);
    ASSERT_TRUE(manifest);
    const std::string escaped =
        "C:\\Program Files\\A&amp;B &lt;&quot;x&apos;&gt;\\\xe6\x97\xa5\xe6\x9c\xac\\Logprov.dll";
    EXPECT_EQ(*manifest,
              "<p r=\"" + escaped + "\" m=\"" + escaped + "\" q=\"" + escaped + "\" t=\"100%\"/>");
}

TEST(ManifestTemplateTest, TemplateNeedsExactlyThreePlacesAndNoOtherPercent) {
    for (const char* text : {"%s %s", "%s %s %s %s", "%s %s %s %d", "%s %s %s %", ""}) {
        EXPECT_FALSE(FillManifestTemplate(text, "x")) << text;
    }
    EXPECT_EQ(FillManifestTemplate("%s%s%s", "").value_or("?"), "");
}

}  // namespace
}  // namespace tv::logsetup
