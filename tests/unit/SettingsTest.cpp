/*
 * Exercises Settings, which reads and writes keys of an INI file whose path is given at
 * construction. The fixture makes the res folder in a fresh temporary home before each test, so
 * writes have somewhere to land. The standalone test leaves that folder out to show that a write
 * then fails and that no folder gets made. Reads are checked against a missing file, a missing
 * section, a missing key, a value longer than 259 characters, and a file changed between reads.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/Settings.h"
#include "platform/FileSystem.h"
#include "support/TestSupport.h"

using testing_support::WriteFile;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(platform::MakeFolder(m_home / "res")); }

    testing_support::TempDir m_home;
    // On POSIX the doubled slash names the same file as a single one, so the folder made in SetUp
    // is the one read and written.
    const Settings m_settings{m_home / "res//systemset.ini"};
};

TEST_F(SettingsTest, ReadsDefaultsForWhatIsMissing) {
    // no file
    EXPECT_EQ(m_settings.ReadSetting("Setting", "screentoggle", "0"), "0");
    EXPECT_EQ(m_settings.ReadSetting("Setting", "start", "-1"), "-1");
    // a file without the section
    WriteFile(m_settings.Path(), "[Info]\r\ncode=\r\nscreentoggle=F10\r\n");
    EXPECT_EQ(m_settings.ReadSetting("Setting", "screentoggle", "0"), "0");
    EXPECT_EQ(m_settings.ReadSetting("Setting", "fullscreen", "0"), "0");
    // the section without the key
    WriteFile(m_settings.Path(), "[Setting]\r\nfullscreen=F11\r\n");
    EXPECT_EQ(m_settings.ReadSetting("Setting", "screentoggle", "0"), "0");
    EXPECT_EQ(m_settings.ReadSetting("Setting", "fullscreen", "0"), "F11");
}

TEST_F(SettingsTest, CutsLongValuesAndSeesEveryWrite) {
    const std::string longValue(300, 'k');
    WriteFile(m_settings.Path(), "[Setting]\r\nscreentoggle=" + longValue + "\r\n");
    // The file holds 300 'k's and only the first 259 come back: an overlong value is cut, not
    // refused.
    EXPECT_EQ(m_settings.ReadSetting("Setting", "screentoggle", "0"), std::string(259, 'k'));

    // characters, not bytes: a Chinese value is cut at 259 characters and stays valid UTF-8
    std::string chinese;
    for (int i = 0; i < 300; ++i) {
        chinese += "键";
    }
    WriteFile(m_settings.Path(), "[Setting]\r\nname=" + chinese + "\r\n");
    // Each 键 is three bytes in UTF-8, so 259 characters are 777 bytes and the cut falls on a
    // character boundary.
    EXPECT_EQ(m_settings.ReadSetting("Setting", "name", ""), chinese.substr(0, 259 * 3));

    // a write from another writer is seen at once: nothing is cached
    ASSERT_TRUE(m_settings.WriteSetting("Setting", "start", "1001"));
    EXPECT_EQ(m_settings.ReadSetting("Setting", "start", "-1"), "1001");
    // Overwriting the file right after WriteSetting shows that the next read goes back to the file
    // itself.
    WriteFile(m_settings.Path(), "[Setting]\r\nstart=5\r\n");
    EXPECT_EQ(m_settings.ReadSetting("Setting", "start", "-1"), "5");
}

TEST(SettingsWithoutFolderTest, WriteWithoutTheFolderIsLost) {
    testing_support::TempDir home;
    const Settings settings(home / "res//systemset.ini");
    EXPECT_FALSE(settings.WriteSetting("Setting", "start", "1001"));
    EXPECT_FALSE(platform::PathExists(home / "res")) << "settings calls create no folder";
}

}  // namespace
