// The publisher registration on a simulated machine with its icacls.exe and wevtutil.exe: what
// runs, what is installed, what the dialog and the switches get to show, and that no temporary
// manifest is left behind. Logprov.dll lies beside this test program, in a folder of its own.

#include <expat.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "logsetup/language.h"
#include "logsetup/log_publisher.h"
#include "logsetup/manifest_template.h"
#include "logsetup/publisher_key.h"
#include "logsetup/setup_modes.h"
#include "tests/support/test_machine.h"
#include "tv/platform/paths.h"

namespace tv::logsetup {
namespace {

namespace fs = std::filesystem;

const SetupMessage kStarted{kStartedText, true, platform::kMbOk};
const SetupMessage kStopped{kStoppedText, true, platform::kMbOk};
const SetupMessage kDllMissing{kDllMissingText, true, platform::kMbOk | platform::kMbIconWarning};
const SetupMessage kNoPermission{kNoPermissionText, true,
                                 platform::kMbOk | platform::kMbIconWarning};
// "write error", owned by the dialog.
const SetupMessage kPublisherError{kWriteErrorOffset, true,
                                   platform::kMbOk | platform::kMbIconWarning};

std::string Machine(const std::string& relative) {
    return test::TestMachine() + "/" + relative;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// The tool runs recorded since the test began, one "tool\texit\targs..." line each.
std::vector<std::string> ToolRuns() {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(Machine("toolruns")));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool TemporaryFolderIsEmpty() {
    std::error_code ec;
    return fs::is_empty(Machine("temp"), ec) || !fs::exists(Machine("temp"));
}

std::string SystemTool(const std::string& tool) {
    return platform::JoinPath(platform::SystemFolder(), tool);
}

// A system tool that reports a failure.
void BreakTool(const std::string& tool) {
    fs::remove(SystemTool(tool));
    WriteFile(SystemTool(tool), "#!/bin/sh\nexit 5\n");
    fs::permissions(SystemTool(tool), fs::perms::owner_all);
}

class PublisherTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(std::system((std::string(TV_TVMACHINE) + " create >/dev/null").c_str()), 0);
    }

    void SetUp() override {
        for (const char* tool : {"icacls.exe", "wevtutil.exe"}) {
            fs::remove(SystemTool(tool));
            fs::create_symlink(TV_TVMACHINE, SystemTool(tool));
        }
        fs::remove_all(Machine("registry/HKLM/software/microsoft/windows/currentversion/winevt"));
        fs::remove(Machine("toolruns"));
        WriteFile(ProviderDllPath(), "stand-in");
    }

    void TearDown() override {
        EXPECT_TRUE(TemporaryFolderIsEmpty());
        fs::remove(ProviderDllPath());
        test::SetSetting("LogTemplateKey", kShippedKey);
    }

    static constexpr char kShippedKey[] =
        "2c8bf64712fb9835a40fe1777c646a2a148265cabd7650f4cb593a8f4b69bba7";
};

TEST_F(PublisherTest, ButtonInstallsThenRemovesAndSaysWhichItDid) {
    EXPECT_EQ(SetupButtonText(), kStartLoggingText);
    EXPECT_EQ(PressSetupButton(), kStarted);
    EXPECT_EQ(IsPublisherRegistered(), 1);
    EXPECT_EQ(SetupButtonText(), kStopLoggingText);

    EXPECT_EQ(PressSetupButton(), kStopped);
    EXPECT_EQ(IsPublisherRegistered(), 0);
    EXPECT_EQ(SetupButtonText(), kStartLoggingText);

    const auto runs = ToolRuns();
    ASSERT_EQ(runs.size(), 4u);
    const std::string grant = "icacls.exe\t0\t" + ProviderDllPath() + "\t/grant\t*S-1-5-19:RX\t/Q";
    EXPECT_EQ(runs[0], grant);
    EXPECT_EQ(runs[1].substr(0, 0 + std::string("wevtutil.exe\t0\tim\t").size()),
              "wevtutil.exe\t0\tim\t");
    EXPECT_NE(runs[1].find(Machine("temp/vnl")), std::string::npos) << runs[1];
    EXPECT_EQ(runs[2], grant);  // the grant is repeated before a removal
    EXPECT_EQ(runs[3].substr(0, std::string("wevtutil.exe\t0\tum\t").size()),
              "wevtutil.exe\t0\tum\t");
}

TEST_F(PublisherTest, InstalledKeyNamesTheDll) {
    ASSERT_EQ(RegisterLogPublisher(false, 1).result, 1);
    const std::string key = Machine(
        "registry/HKLM/software/microsoft/windows/currentversion/winevt/publishers/"
        "{7c1e90b3-5a4d-4e62-9f07-b83a6d25c1e4}/");
    for (const char* value : {"resourcefilename", "messagefilename", "parameterfilename"}) {
        EXPECT_EQ(ReadFile(key + value), "REG_SZ\n" + ProviderDllPath()) << value;
    }
}

TEST_F(PublisherTest, MissingDllWarnsOnlyWithAnOwnerAndStartsNoTool) {
    fs::remove(ProviderDllPath());
    EXPECT_EQ(PressSetupButton(), kDllMissing);
    const auto silent = RegisterLogPublisher(false, 1);
    EXPECT_EQ(silent.result, 0);
    EXPECT_FALSE(silent.message);
    EXPECT_TRUE(ToolRuns().empty());
}

TEST_F(PublisherTest, FailingIcaclsIsAPermissionFailureAndWevtutilNeverRuns) {
    BreakTool("icacls.exe");
    EXPECT_EQ(PressSetupButton(), kNoPermission);
    const auto silent = RegisterLogPublisher(false, 1);
    EXPECT_EQ(silent.result, 0);
    EXPECT_FALSE(silent.message);
    EXPECT_EQ(IsPublisherRegistered(), 0);
    EXPECT_TRUE(ToolRuns().empty());  // the broken tool records nothing; wevtutil did not run
}

TEST_F(PublisherTest, FailingWevtutilWarnsOnlyWithAnOwnerAndTheButtonKeepsTheRealState) {
    BreakTool("wevtutil.exe");
    EXPECT_EQ(PressSetupButton(), kPublisherError);
    const auto silent = RegisterLogPublisher(false, 1);
    EXPECT_EQ(silent.result, 0);
    EXPECT_FALSE(silent.message);
    EXPECT_EQ(SetupButtonText(), kStartLoggingText);

    // A manifest the tool refuses is the same failure: its exit code is not 0.
    SetUp();
    ASSERT_EQ(PressSetupButton(), kStarted);
    BreakTool("wevtutil.exe");
    EXPECT_EQ(PressSetupButton(), kPublisherError);
    EXPECT_EQ(SetupButtonText(), kStopLoggingText);
}

TEST_F(PublisherTest, TemplateThatDoesNotDecryptStartsNoWevtutil) {
    test::SetSetting("LogTemplateKey", std::string(64, '0'));
    EXPECT_EQ(PressSetupButton(), std::nullopt);
    test::RemoveSetting("LogTemplateKey");
    EXPECT_EQ(RegisterLogPublisher(true, 1).result, 0);
    const auto runs = ToolRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].substr(0, 11), "icacls.exe\t");
    EXPECT_EQ(runs[1].substr(0, 11), "icacls.exe\t");
}

TEST_F(PublisherTest, SwitchesChangeOnlyWhatDoesNotHoldYet) {
    EXPECT_EQ(RunSwitch(SetupMode::Remove), std::nullopt);
    EXPECT_TRUE(ToolRuns().empty());
    EXPECT_EQ(RunSwitch(SetupMode::Install), std::nullopt);
    EXPECT_EQ(IsPublisherRegistered(), 1);
    EXPECT_EQ(RunSwitch(SetupMode::Install), std::nullopt);
    EXPECT_EQ(ToolRuns().size(), 2u);
    EXPECT_EQ(RunSwitch(SetupMode::Remove), std::nullopt);
    EXPECT_EQ(IsPublisherRegistered(), 0);
    EXPECT_EQ(ToolRuns().size(), 4u);
}

// The attributes of the manifest's provider element, read by expat.
struct ProviderAttributes {
    std::map<std::string, std::string> values;
    int providers = 0;
};

void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* found = static_cast<ProviderAttributes*>(data);
    if (std::string_view(name) == "http://schemas.microsoft.com/win/2004/08/events|provider") {
        ++found->providers;
        for (size_t i = 0; attributes[i] != nullptr; i += 2) {
            found->values[attributes[i]] = attributes[i + 1];
        }
    }
}

TEST_F(PublisherTest, ManifestIsWellFormedAndNamesAPathOfBlanksAndNonAsciiWhole) {
    const std::string path =
        "/tmp/Program Files/V\xc3\xb6nel & <Co>/\xe6\x97\xa5\xe6\x9c\xac \"q\"/Logprov.dll";
    auto manifest = BuildManifest(path);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->find('%'), manifest->find("%1"));  // only the message inserts remain
    ProviderAttributes found;
    XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
    XML_SetUserData(parser, &found);
    XML_SetStartElementHandler(parser, OnStart);
    EXPECT_EQ(XML_Parse(parser, manifest->data(), int(manifest->size()), 1), XML_STATUS_OK)
        << XML_ErrorString(XML_GetErrorCode(parser));
    XML_ParserFree(parser);
    ASSERT_EQ(found.providers, 1);
    EXPECT_EQ(found.values["guid"], kPublisherId);
    for (const char* attribute : {"resourceFileName", "messageFileName", "parameterFileName"}) {
        EXPECT_EQ(found.values[attribute], path) << attribute;
    }
}

TEST_F(PublisherTest, LanguageComesFromTheIniFilesAndTheUiLanguage) {
    const std::string productIni = *platform::ProductIniPath();
    const std::string ownIni = platform::OwnIniPath();
    const std::optional<std::string> none;
    const struct {
        std::optional<std::string> product;
        std::optional<std::string> own;
        const char* ui;
        int base;
    } cases[] = {
        {"[options]\nlang=ENG\n", "[options]\nlang=JPN\n", "0409", kJapaneseBase},
        {"[options]\nlang=JPN\n", "[Options]\nLANG = eng\n", "0411", kEnglishBase},
        {"[options]\nlang=JPN\n", "[options]\nlang=xyz\n", "0409", kJapaneseBase},
        {"[options]\nlang=JPN\n", none, "0409", kJapaneseBase},
        {none, none, "0411", kJapaneseBase},
        {none, none, "0407", kEnglishBase},
        {"[other]\nlang=JPN\n", none, "0409", kEnglishBase},
    };
    for (const auto& c : cases) {
        fs::remove(productIni);
        fs::remove(ownIni);
        if (c.product) {
            WriteFile(productIni, *c.product);
        }
        if (c.own) {
            WriteFile(ownIni, *c.own);
        }
        test::SetMachineProperty("ui_language", c.ui);
        EXPECT_EQ(SelectLanguage(), c.base)
            << c.product.value_or("-") << " / " << c.own.value_or("-") << " / " << c.ui;
    }
    fs::remove(productIni);
    fs::remove(ownIni);
}

}  // namespace
}  // namespace tv::logsetup
