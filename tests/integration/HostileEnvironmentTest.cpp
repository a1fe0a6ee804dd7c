// The real program in environments a player's machine may have: odd XDG settings, no display,
// a settings file that is not a file, a full or read-only disk, no HOME, a home without a Trash.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/Application.h"
#include "platform/FileSystem.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::SmallDisk;
using testing_support::TempDir;
using testing_support::WriteFile;

// Every regular file below root, by its path below root, with its bytes.
std::map<std::string, std::string> FilesBelow(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files[std::filesystem::relative(entry.path(), root).string()] =
                ReadFile(entry.path().string());
        }
    }
    return files;
}

// Expects that program can be loaded and run: started without a display, it says so.
void ExpectRunnable(const std::string& program) {
    const auto run =
        RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY " + ShellQuote(program) + " 1 2>&1");
    EXPECT_EQ(run.exitCode, kExitNoDisplay) << program << "\n" << run.output;
    EXPECT_NE(run.output.find("cannot open the X display"), std::string::npos) << run.output;
}

// An environment of only a home, with no XDG folder set and no display.
std::string HomeOnlyAt(const std::string& home) {
    return "env -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_CONFIG_HOME -u DISPLAY -u "
           "WAYLAND_DISPLAY HOME=" +
           ShellQuote(home) + " ";
}
std::string HomeOnly(const TempDir& home) {
    return HomeOnlyAt(home.Path());
}

TEST(HostileEnvironmentTest, RelativeXdgFoldersAreIgnored) {
    // The XDG rules call a relative value invalid: the install goes below the home, not below
    // the folder the program was started from.
    TempDir home;
    ASSERT_TRUE(platform::MakeFolderWithParents(home / "started-here", 0755));
    const auto run =
        RunCommand("cd " + ShellQuote(home / "started-here") + " && " + HomeOnly(home) +
                   "XDG_DATA_HOME=rel/data XDG_CACHE_HOME=rel/cache " + ShellQuote(INSTALL_PROBE) +
                   " " + ShellQuote(ORVENNA_EXE) + " 2>&1");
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
        const auto run =
            RunCommand(HomeOnly(home) + "bash -c 'exec -a \"$1\" \"$0\"' " +
                       ShellQuote(ORVENNA_EXE) + " " + ShellQuote(c.rawLine) + " 2>&1");
        EXPECT_EQ(run.exitCode, kExitNoDisplay) << run.output;
        EXPECT_NE(run.output.find("cannot open the X display"), std::string::npos) << run.output;
    }
}

// The first-run setup of program in home (a player's home with a desktop folder), with no XDG
// folder set: its exit code and output.
testing_support::CommandResult InstallInto(const std::string& home, const std::string& program) {
    return RunCommand(HomeOnlyAt(home) + ShellQuote(INSTALL_PROBE) + " " + ShellQuote(program) +
                      " 2>&1");
}

class FullDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SMALL_DISKS();
        ASSERT_TRUE(platform::MakeFolderWithParents(m_home, 0755));
        ASSERT_TRUE(platform::MakeFolderWithParents(m_builds / "old", 0755));
        m_old = m_builds / "old/orvenna";
        const auto stamped = RunCommand(ShellQuote(STAMP_TOOL) + " " + ShellQuote(ORVENNA_EXE) +
                                        " " + ShellQuote(m_old) + " 1.0.0.8 2>&1");
        ASSERT_EQ(stamped.exitCode, 0) << stamped.output;
        m_roomy = 4 * *platform::FileSizeOf(ORVENNA_EXE) + (16 << 20);
    }

    // A disk of ample room on the home, holding what a player has before the setup: a file of
    // their own, a desktop folder and, when given, an installation of program.
    std::unique_ptr<SmallDisk> PlayersHome(const std::string& installedProgram) const {
        auto disk = std::make_unique<SmallDisk>(m_home, m_roomy);
        WriteFile(m_home + "/notes.txt", std::string(4096, 'n'));
        EXPECT_TRUE(platform::MakeFolder(m_home + "/Desktop"));
        if (!installedProgram.empty()) {
            const auto run = InstallInto(m_home, installedProgram);
            EXPECT_EQ(run.exitCode, 0) << run.output;
        }
        return disk;
    }

    // The files of a complete setup of program over a home that had installedProgram.
    std::map<std::string, std::string> Reference(const std::string& program,
                                                 const std::string& installedProgram) const {
        const auto disk = PlayersHome(installedProgram);
        const auto run = InstallInto(m_home, program);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return FilesBelow(m_home);
    }

    TempDir m_builds;
    const std::string m_home = m_builds / "home";
    std::string m_old;  // the program stamped as an older version, also named "orvenna"
    std::uint64_t m_roomy = 0;
};

TEST_F(FullDiskTest, TheFirstRunSetupLeavesWholeFilesOrNoneAndFinishesOnceThereIsRoom) {
    const std::string program = ORVENNA_EXE;
    const std::string installed = ".local/share/plexo/qv/orvenna";
    const std::string settings = ".local/share/plexo/qv/res/systemset.ini";
    const auto complete = Reference(program, "");
    const auto upgraded = Reference(program, m_old);
    const auto old = Reference(m_old, "");
    ASSERT_EQ(complete, upgraded);
    ASSERT_TRUE(complete.contains(installed) && complete.contains(settings));
    ASSERT_GE(complete.size(), 8u) << "the program, settings, icons, entries, the player's file";

    // Free room from nothing, page by page through the small files, then through the program.
    std::vector<std::uint64_t> freeRoom;
    for (std::uint64_t bytes = 0; bytes <= 64 * 1024; bytes += 4096) {
        freeRoom.push_back(bytes);
    }
    const std::uint64_t programBytes = complete.at(installed).size();
    for (int eighth = 1; eighth <= 9; ++eighth) {
        freeRoom.push_back(programBytes * eighth / 8);
    }

    const std::string packagedSettings =
        RunCommand("unzip -p " + ShellQuote(DATA_ZIP) + " systemset.ini").output;
    for (const bool upgrade : {false, true}) {
        for (const std::uint64_t free : freeRoom) {
            SCOPED_TRACE((upgrade ? "over an older installation, " : "in a new home, ") +
                         std::to_string(free) + " bytes free");
            auto disk = PlayersHome(upgrade ? m_old : "");
            disk->LeaveFree(free);
            const auto run = InstallInto(m_home, program);
            EXPECT_EQ(run.exitCode, 0) << run.output;

            // Each file is a whole one: the new installation's, the old one's, or the packaged
            // settings before the setup marks them unpacked. No temporary file is left.
            for (const auto& [path, bytes] : FilesBelow(m_home)) {
                SCOPED_TRACE(path);
                ASSERT_TRUE(complete.contains(path)) << "a file no installation has";
                const bool whole = bytes == complete.at(path) ||
                                   (upgrade && old.contains(path) && bytes == old.at(path)) ||
                                   (path == settings && bytes == packagedSettings);
                EXPECT_TRUE(whole) << bytes.size() << " bytes";
            }
            if (upgrade) {
                ExpectRunnable(m_home + "/" + installed);
            }

            // With room again, the next start finishes the setup: nothing was marked done
            // that was not.
            disk->Resize(m_roomy);
            EXPECT_EQ(InstallInto(m_home, program).exitCode, 0);
            EXPECT_EQ(FilesBelow(m_home), complete);
        }
    }
}

TEST_F(FullDiskTest, AReadOnlyDataFolderIsLeftAsItIs) {
    for (const bool installedBefore : {false, true}) {
        SCOPED_TRACE(installedBefore ? "over an older installation" : "in a new home");
        auto disk = PlayersHome(installedBefore ? m_old : "");
        const auto before = FilesBelow(m_home);
        disk->SetReadOnly(true);
        const auto run = InstallInto(m_home, ORVENNA_EXE);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(FilesBelow(m_home), before);
        if (installedBefore) {
            ExpectRunnable(m_home + "/.local/share/plexo/qv/orvenna");
        }
    }
}

TEST(HostileEnvironmentTest, WithoutHomeTheAccountsHomeFolderIsUsed) {
    SKIP_WITHOUT_SMALL_DISKS();
    // The account's home, as the password database names it, covered by an empty disk for
    // this test's processes only.
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    const std::string home = account->pw_dir;
    SmallDisk disk(home, 64 << 20);
    const auto run =
        RunCommand("env -u HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_CONFIG_HOME -u DISPLAY " +
                   ShellQuote(INSTALL_PROBE) + " " + ShellQuote(ORVENNA_EXE) + " 2>&1");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(platform::IsRegularFile(home + "/.local/share/plexo/qv/orvenna"));
    EXPECT_TRUE(platform::IsRegularFile(home + "/.local/share/plexo/qv/res/systemset.ini"));
    const auto entries = platform::ListFolder(home + "/.local/share/applications/Valdoro/Orvenna");
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), 2u) << "the play and uninstall entries";
}

TEST(HostileEnvironmentTest, TheUninstallMakesTheTrashItNeedsAndKeepsWhatTheTrashRefuses) {
    SKIP_WITHOUT_SMALL_DISKS();
    // A home on a file system of its own with no Trash folder yet, and a desktop folder on
    // another, where no trash folder can be made (its name is taken by a file).
    TempDir base;
    const std::string home = base / "home";
    ASSERT_TRUE(platform::MakeFolder(home));
    SmallDisk homeDisk(home, 4 * static_cast<std::uint64_t>(*platform::FileSizeOf(ORVENNA_EXE)));
    ASSERT_TRUE(platform::MakeFolder(home + "/Desktop"));
    SmallDisk desktopDisk(home + "/Desktop", 1 << 20);
    WriteFile(home + "/Desktop/.Trash-" + std::to_string(::getuid()), "not a folder");
    const auto installed = InstallInto(home, ORVENNA_EXE);
    ASSERT_EQ(installed.exitCode, 0) << installed.output;
    const std::string data = home + "/.local/share";
    const std::string program = data + "/plexo/qv/orvenna";
    const auto desktopEntries = platform::ListFolder(home + "/Desktop");
    ASSERT_TRUE(desktopEntries);
    ASSERT_EQ(desktopEntries->size(), 2u) << "the desktop entry and the blocking file";
    ASSERT_FALSE(platform::PathExists(data + "/Trash"));

    const auto run = RunCommand(HomeOnlyAt(home) + "bash -c 'exec -a \"$1\" \"$0\"' " +
                                ShellQuote(program) + " " + ShellQuote("-u " + program) + " 2>&1");
    EXPECT_EQ(run.exitCode, 0) << run.output;

    // The settings went to a Trash made for them, with the record a file manager restores from.
    EXPECT_TRUE(platform::IsRegularFile(data + "/Trash/files/res/systemset.ini"));
    EXPECT_NE(ReadFile(data + "/Trash/info/res.trashinfo").find("Path=" + data + "/plexo/qv/res"),
              std::string::npos);
    EXPECT_FALSE(platform::PathExists(data + "/plexo/qv/res"));
    EXPECT_FALSE(platform::PathExists(program));
    // The desktop entry could go nowhere: it stays, and the output says so.
    EXPECT_EQ(platform::ListFolder(home + "/Desktop")->size(), 2u);
    EXPECT_NE(run.output.find("could not be moved to the Trash"), std::string::npos) << run.output;
}

}  // namespace
