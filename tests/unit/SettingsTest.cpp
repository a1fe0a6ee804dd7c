#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/Settings.h"
#include "app/StringTable.h"
#include "app/UserFolders.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "support/TestSupport.h"

using testing_support::DataHome;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::RunCommand("rm -rf " + testing_support::ShellQuote(DataHome()) +
                                    " && mkdir -p " +
                                    testing_support::ShellQuote(GetResourceFolder()));
    }
};

TEST_F(SettingsTest, FoldersFollowTheDataHome) {
    EXPECT_EQ(GetUserDataFolder(), DataHome() + "/plexo/qv/");
    EXPECT_EQ(GetResourceFolder(), DataHome() + "/plexo/qv/res");
    EXPECT_EQ(GetSettingsFilePath(), DataHome() + "/plexo/qv/res//systemset.ini");
    EXPECT_EQ(GetUpdateLogPath(), DataHome() + "/plexo/qv/res/update.log");
    EXPECT_EQ(GetCacheFolder(), DataHome() + "/cache");
    EXPECT_EQ(
        GetInstalledExecutablePath(),
        DataHome() + "/plexo/qv/" + platform::FileNameOf(platform::GetRunningExecutablePath()));
}

TEST_F(SettingsTest, ReadsDefaultsForWhatIsMissing) {
    // no file
    EXPECT_EQ(ReadSetting("Setting", "screentoggle", "0"), "0");
    EXPECT_EQ(ReadSetting("Setting", "start", "-1"), "-1");
    // a file without the section
    WriteFile(GetSettingsFilePath(), "[Info]\r\ncode=\r\nscreentoggle=F10\r\n");
    EXPECT_EQ(ReadSetting("Setting", "screentoggle", "0"), "0");
    EXPECT_EQ(ReadSetting("Setting", "fullscreen", "0"), "0");
    // the section without the key
    WriteFile(GetSettingsFilePath(), "[Setting]\r\nfullscreen=F11\r\n");
    EXPECT_EQ(ReadSetting("Setting", "screentoggle", "0"), "0");
    EXPECT_EQ(ReadSetting("Setting", "fullscreen", "0"), "F11");
}

TEST_F(SettingsTest, CutsLongValuesAndSeesEveryWrite) {
    const std::string longValue(300, 'k');
    WriteFile(GetSettingsFilePath(), "[Setting]\r\nscreentoggle=" + longValue + "\r\n");
    EXPECT_EQ(ReadSetting("Setting", "screentoggle", "0"), std::string(259, 'k'));

    // characters, not bytes: a Chinese value is cut at 259 characters and stays valid UTF-8
    std::string chinese;
    for (int i = 0; i < 300; ++i) {
        chinese += "键";
    }
    WriteFile(GetSettingsFilePath(), "[Setting]\r\nname=" + chinese + "\r\n");
    EXPECT_EQ(ReadSetting("Setting", "name", ""), chinese.substr(0, 259 * 3));

    // a write from another writer is seen at once: nothing is cached
    ASSERT_TRUE(WriteSetting("Setting", "start", "1001"));
    EXPECT_EQ(ReadSetting("Setting", "start", "-1"), "1001");
    WriteFile(GetSettingsFilePath(), "[Setting]\r\nstart=5\r\n");
    EXPECT_EQ(ReadSetting("Setting", "start", "-1"), "5");
}

TEST_F(SettingsTest, WriteWithoutTheFolderIsLost) {
    testing_support::RunCommand("rm -rf " + testing_support::ShellQuote(DataHome()));
    EXPECT_FALSE(WriteSetting("Setting", "start", "1001"));
    EXPECT_FALSE(platform::PathExists(GetResourceFolder())) << "settings calls create no folder";
}

TEST(StringTableTest, HoldsTheProgramsTexts) {
    const struct {
        unsigned id;
        const char* text;
    } cases[] = {
        {102, "Orvenna"},
        {105, "Valdoro"},
        {107, "Orvenna登录器"},
        {109, "卸载-Orvenna"},
        {116, "缓存清理中，请稍后\u2026\u2026"},
        {117, "qv"},
        {118, "/pxqvtmp.exe"},
        {119, "/plexo/"},
        {120, "/cache/pxqvtmpu.exe"},
        {124, "plexo"},
        {125, "Valdoro"},
        {192, "getClientVersion.php?p=plexo&g=qv&v="},
        {197, "res//systemset.ini"},
        {101, ""},  // no such entry
        {0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadStringResource(c.id), c.text) << c.id;
    }
}

TEST(StringTableTest, ServerAddressesComeFromThePublisherAddress) {
    const std::string builtIn = LoadStringResource(ids::kVersionServerUrl);
    EXPECT_EQ(NormalizePublisherAddress(builtIn), builtIn) << "the built-in address is well formed";
    EXPECT_EQ(LoadStringResource(ids::kLoginPageUrl), builtIn + "/client/gamecode/qv/skin/as/");
    {
        testing_support::ScopedEnv env("ORVENNA_PUBLISHER", "http://127.0.0.1:50001/");
        EXPECT_EQ(LoadStringResource(ids::kVersionServerUrl), "http://127.0.0.1:50001");
        EXPECT_EQ(LoadStringResource(ids::kLoginPageUrl),
                  "http://127.0.0.1:50001/client/gamecode/qv/skin/as/");
    }
    {
        testing_support::ScopedEnv env("ORVENNA_PUBLISHER", "file:///etc/passwd");
        EXPECT_EQ(LoadStringResource(ids::kVersionServerUrl), builtIn)
            << "an invalid override is ignored";
    }
}

TEST(StringTableTest, AcceptsOnlySchemeAndHostAsPublisherAddress) {
    const struct {
        const char* text;
        std::optional<std::string> normalized;
    } cases[] = {
        {"http://127.0.0.1:48114", "http://127.0.0.1:48114"},
        {"https://game.example.com/", "https://game.example.com"},
        {"http://[::1]:8000", "http://[::1]:8000"},
        {"http://", std::nullopt},
        {"http:///", std::nullopt},
        {"ftp://host", std::nullopt},
        {"http://host/path", std::nullopt},
        {"http://host?q=1", std::nullopt},
        {"http://host name", std::nullopt},
        {"http://user@host", std::nullopt},
        {"127.0.0.1:80", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormalizePublisherAddress(c.text), c.normalized) << c.text;
    }
}

}  // namespace
