// The real program in environments a player's machine may have: odd XDG settings, no display,
// a settings file that is not a file.
#include <gtest/gtest.h>

#include <string>

#include "platform/FileSystem.h"
#include "support/TestSupport.h"

namespace {

using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

// An environment of only a home, with no XDG folder set and no display.
std::string HomeOnly(const TempDir& home) {
    return "env -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_CONFIG_HOME -u DISPLAY -u "
           "WAYLAND_DISPLAY HOME=" +
           ShellQuote(home.Path()) + " ";
}

TEST(HostileEnvironmentTest, RelativeXdgFoldersAreIgnored) {
    // The XDG rules call a relative value invalid: the install goes below the home, not below
    // the folder the program was started from.
    TempDir home;
    ASSERT_TRUE(platform::MakeFolderWithParents(home / "started-here", 0755));
    const auto run = RunCommand("cd " + ShellQuote(home / "started-here") + " && " +
                                HomeOnly(home) + "XDG_DATA_HOME=rel/data XDG_CACHE_HOME=rel/cache " +
                                ShellQuote(INSTALL_PROBE) + " " + ShellQuote(ORVENNA_EXE) + " 2>&1");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(platform::IsRegularFile(home / ".local/share/plexo/qv/orvenna"));
    EXPECT_TRUE(platform::IsRegularFile(home / ".local/share/plexo/qv/res/systemset.ini"));
    EXPECT_FALSE(platform::PathExists(home / "started-here/rel"));
}

TEST(HostileEnvironmentTest, ASettingsFileThatIsAFolderIsLeftAsItIs) {
    TempDir home;
    const std::string settings = home / ".local/share/plexo/qv/res/systemset.ini";
    ASSERT_TRUE(platform::MakeFolderWithParents(settings + "/kept", 0755));
    testing_support::WriteFile(settings + "/kept/notes.txt", "the player's own");
    const auto run = RunCommand(HomeOnly(home) + ShellQuote(INSTALL_PROBE) + " " +
                                ShellQuote(ORVENNA_EXE) + " 2>&1");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(platform::IsDirectory(settings));
    EXPECT_EQ(testing_support::ReadFile(settings + "/kept/notes.txt"), "the player's own");
    // The rest of the installation is there.
    EXPECT_TRUE(platform::IsRegularFile(home / ".local/share/plexo/qv/orvenna"));
    EXPECT_TRUE(platform::IsRegularFile(home / ".local/share/plexo/qv/res/orvenna.png"));
}

TEST(HostileEnvironmentTest, WithoutADisplayEveryWindowModeSaysSoAndEnds) {
    // Each line as the program receives it: the whole raw line as its only argument.
    const struct {
        const char* mode;
        std::string rawLine;
    } cases[] = {
        {"launcher", "orvenna 1"},
        {"game host", "\"orvenna\" -frameWnd=4194305 -gameurl=http://127.0.0.1:1/game"},
        {"uninstall confirmation", "orvenna -u"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir home;
        const auto run = RunCommand(HomeOnly(home) + "bash -c 'exec -a \"$1\" \"$0\"' " +
                                    ShellQuote(ORVENNA_EXE) + " " + ShellQuote(c.rawLine) +
                                    " 2>&1");
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("cannot open the X display"), std::string::npos) << run.output;
    }
}

}  // namespace
