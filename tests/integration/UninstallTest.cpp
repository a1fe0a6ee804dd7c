// The uninstall after a real first-run setup in a temporary home: what goes to the Trash, what
// is deleted for good, what stays, and that a crafted path removes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>

#include "TrashRecords.h"
#include "app/AppPaths.h"
#include "platform/DebugOutput.h"
#include "platform/FileSystem.h"
#include "platform/GLibHandles.h"
#include "setup/DesktopEntry.h"
#include "setup/FirstRunSetup.h"
#include "setup/RecycleBin.h"
#include "setup/Uninstall.h"
#include "support/TestSupport.h"

using testing_support::DataHome;
using testing_support::HomeFolder;
using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Every file and folder below folder with what shows a change to it.
struct ItemState {
    // A new inode shows an item was replaced, even when its bytes and time are unchanged.
    ino_t inode = 0;
    // Seconds are scaled to nanoseconds and the fraction added, so two writes within the same
    // second still differ.
    std::int64_t mtimeNs = 0;
    // Whole content for regular files only; folders and links keep an empty string.
    std::string bytes;
    // The defaulted equality compares all three fields, which lets two snapshot maps be compared
    // with a single ==.
    bool operator==(const ItemState&) const = default;
};

// The iterator does not enter linked folders and lstat describes a link itself, so a link that
// leads out of the folder is recorded but its target is not. Keys are full paths, so comparing two
// snapshots shows any added, removed or changed item below folder.
std::map<std::string, ItemState> StatesBelow(const std::string& folder) {
    std::map<std::string, ItemState> states;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat st {};
        EXPECT_EQ(::lstat(entry.path().c_str(), &st), 0);
        states[entry.path().string()] = {
            st.st_ino, std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec,
            S_ISREG(st.st_mode) ? ReadFile(entry.path().string()) : std::string()};
    }
    return states;
}

// Each test begins after a real first-run setup started from a copy in a temporary downloads
// folder, so the installed executable, the desktop entry and both menu entries exist before any
// uninstall.
class UninstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The setup puts the desktop entry here, so the folder is made first; mkdir fails and
        // stops the test if it already exists.
        ASSERT_EQ(::mkdir((HomeFolder() + "/Desktop").c_str(), 0755), 0);
        const std::string running = m_downloads / "orvenna";
        ASSERT_TRUE(platform::CopyFileReplacing(ORVENNA_EXE, running));
        // The setup runs with the copy's real path, while m_paths uses a placeholder running path;
        // the checks below pass only if the installed locations do not depend on where the setup
        // started.
        RunFirstRunSetup(PathsFor(DataHome(), running));
        ASSERT_TRUE(platform::IsRegularFile(Installed()));
        ASSERT_TRUE(platform::IsRegularFile(DesktopEntry()));
        ASSERT_TRUE(platform::IsRegularFile(PlayEntry()));
        ASSERT_TRUE(platform::IsRegularFile(UninstallEntry()));
    }

    // The paths of an installation in this process's home (the Trash is the home's), with
    // the data folder spelled as dataHome.
    static AppPaths PathsFor(const std::string& dataHome, const std::string& running) {
        // Data, cache and desktop folders, in that order, all in this process's home.
        return MakeAppPaths({dataHome, HomeFolder() + "/.cache", HomeFolder() + "/Desktop"},
                            running);
    }
    // The uninstall proper started with rawLine in this home.
    void Uninstall(const std::string& rawLine) const { RunUninstallProper(m_paths, rawLine); }

    std::string Installed() const { return m_paths.installedExecutable; }
    std::string DesktopEntry() const {
        return m_paths.desktopFolder + "/" + GetDesktopShortcutName();
    }
    std::string PlayEntry() const { return m_paths.menuGameFolder + "/" + GetPlayShortcutName(); }
    std::string UninstallEntry() const {
        return m_paths.menuGameFolder + "/" + GetUninstallShortcutName();
    }

    TempDir m_downloads;
    // The placeholder running path gives the same installed locations as any real one, as SetUp
    // checks.
    const AppPaths m_paths = PathsFor(DataHome(), "/any/orvenna");
};

// One uninstall must sort every installed item into the Trash, deleted for good, or left alone.
TEST_F(UninstallTest, RemovesTheInstallationAndLeavesEverythingElse) {
    // what the uninstall must leave: a temporary build in the cache, an entry the user renamed
    ASSERT_TRUE(platform::MakeFolder(m_paths.cacheFolder));
    // A file with the cache name of the uninstall's own copy, which must survive the uninstall.
    const std::string cached = m_paths.cacheFolder + "/pxqvtmpu.exe";
    ASSERT_TRUE(platform::CopyFileReplacing(ORVENNA_EXE, cached));
    const std::string renamed = HomeFolder() + "/Desktop/Orvenna (mine).desktop";
    ASSERT_TRUE(platform::CopyFileReplacing(DesktopEntry(), renamed));
    WriteFile(m_paths.updateLog, "log");
    // Taken after every cache write above, so any later change comes from the uninstall.
    const auto cacheBefore = StatesBelow(m_paths.cacheFolder);
    // Read before the uninstall, so the copy in the Trash can be compared byte for byte.
    const std::string settings = ReadFile(m_paths.settingsFile);

    // The same raw line the uninstall entry passes: the flag, then the installed executable's
    // path.
    Uninstall("-u " + Installed());

    ExpectTrashed(DesktopEntry());
    ExpectTrashed(PlayEntry());
    ExpectTrashed(UninstallEntry());
    ExpectTrashed(m_paths.resourceFolder);
    ExpectTrashed(m_paths.menuGameFolder);
    ExpectTrashed(m_paths.menuPublisherFolder);
    // the settings, the log and the icons can be restored with the folder
    EXPECT_EQ(ReadFile(TrashFiles() + "/res/systemset.ini"), settings);
    EXPECT_EQ(ReadFile(TrashFiles() + "/res/update.log"), "log");
    EXPECT_TRUE(platform::IsRegularFile(TrashFiles() + "/res/uninstall.ico"));

    // the executable is gone for good, not in the Trash
    EXPECT_FALSE(platform::PathExists(Installed()));
    // Walks both the bodies and the records, so no trace of the executable may be found under any
    // name path.
    for (const auto& [path, state] : StatesBelow(DataHome() + "/Trash")) {
        EXPECT_NE(platform::FileNameOf(path), "orvenna") << path;
    }
    EXPECT_FALSE(ReadTrashInfo("orvenna"));

    EXPECT_TRUE(platform::IsDirectory(m_paths.userDataFolder)) << "the program folder stays";
    EXPECT_TRUE(platform::IsDirectory(DataHome() + "/plexo"));
    EXPECT_TRUE(platform::IsDirectory(DataHome() + "/applications"));
    // Same inode, time and bytes for every cache item, including the one named like the uninstall
    // copy.
    EXPECT_EQ(StatesBelow(m_paths.cacheFolder), cacheBefore);
    EXPECT_TRUE(platform::IsRegularFile(renamed)) << "renamed entries are not looked for";
}

// The executable's path is the kernel's, resolved; the user data folder may be reached through
// a linked data folder or be spelled with a doubled "/".
TEST_F(UninstallTest, AUserDataFolderSpelledAnotherWayIsStillTheInstallation) {
    const std::string linked = HomeFolder() + "/linked-data";
    ASSERT_EQ(::symlink(DataHome().c_str(), linked.c_str()), 0);
    // The raw line carries the resolved path, while the data folder below is reached another way.
    const std::string resolved = std::filesystem::canonical(Installed()).string();
    // One spelling goes through a link to the data home, the other has a doubled slash.
    for (const std::string& dataHome : {linked, HomeFolder() + "//" + ".local/share"}) {
        SCOPED_TRACE(dataHome);
        const AppPaths paths = PathsFor(dataHome, "/any/orvenna");
        // Installed again in each round, because the previous round removed the installation.
        RunFirstRunSetup(PathsFor(dataHome, m_downloads / "orvenna"));
        ASSERT_TRUE(platform::IsRegularFile(Installed()));

        // The paths use the odd spelling while the line uses the resolved one; both must name the
        // same installation.
        RunUninstallProper(paths, "-u " + resolved);

        // These checks use m_paths, spelled plainly, since they reach the same files.
        EXPECT_FALSE(platform::PathExists(Installed())) << "the executable is deleted";
        EXPECT_FALSE(platform::PathExists(m_paths.resourceFolder));
        EXPECT_FALSE(platform::PathExists(PlayEntry()));
        EXPECT_FALSE(platform::PathExists(DesktopEntry()));
    }
}

// A foreign entry in the publisher folder keeps that folder in place, while the game folder still
// goes to the Trash.
TEST_F(UninstallTest, AMenuFolderWithForeignEntriesStays) {
    const std::string foreign = m_paths.menuPublisherFolder + "/Another game.desktop";
    WriteFile(foreign, "[Desktop Entry]\nType=Application\nName=Another\nExec=true\n");

    Uninstall("-u " + Installed());

    ExpectTrashed(m_paths.menuGameFolder);
    EXPECT_EQ(*platform::ListFolder(m_paths.menuPublisherFolder),
              std::vector<std::string>{"Another game.desktop"});
    // No record means the publisher folder was never trashed.
    EXPECT_FALSE(ReadTrashInfo(platform::FileNameOf(m_paths.menuPublisherFolder)));
}

// Only the two entries go to the Trash; the game folder keeps the foreign file, and its parent
// stays because it is not empty.
TEST_F(UninstallTest, AGameMenuFolderWithForeignFilesStaysAndSoDoesItsParent) {
    const std::string foreign = m_paths.menuGameFolder + "/notes.txt";
    WriteFile(foreign, "mine");

    Uninstall("-u " + Installed());

    ExpectTrashed(PlayEntry());
    ExpectTrashed(UninstallEntry());
    EXPECT_EQ(ReadFile(foreign), "mine");
    EXPECT_TRUE(platform::IsDirectory(m_paths.menuPublisherFolder));
}

TEST_F(UninstallTest, ACraftedPathRemovesNothingAtAll) {
    const std::string important = HomeFolder() + "/important";
    WriteFile(important, "keep me");
    ASSERT_EQ(::mkdir((HomeFolder() + "/important-folder").c_str(), 0755), 0);
    WriteFile(HomeFolder() + "/important-folder/res", "not ours");
    WriteFile(HomeFolder() + "/important-folder/orvenna", "not ours either");
    // A link inside the program folder that leads out of it.
    ASSERT_EQ(::symlink((HomeFolder() + "/important-folder").c_str(),
                        (m_paths.userDataFolder + "out").c_str()),
              0);
    // One snapshot of the whole home; every refused line must leave it identical.
    const auto before = StatesBelow(HomeFolder());

    // Lines that name foreign files, a file inside the installation, the program folder itself,
    // that folder with a dot or two dots added, a path through the outward link, an extra blank
    // after the flag, the desktop entry, and a bare name.
    const std::string lines[] = {
        "-u " + important,
        "-u " + HomeFolder() + "/important-folder/orvenna",  // a res folder beside it
        "-u " + m_paths.resourceFolder + "/systemset.ini",
        "-u " + DataHome() + "/plexo/orvenna",
        "-u " + m_paths.userDataFolder,
        "-u " + m_paths.userDataFolder + ".",
        "-u " + m_paths.userDataFolder + "..",
        "-u " + m_paths.userDataFolder + "out/orvenna",
        "-u  " + Installed(),
        "-u " + DesktopEntry(),
        "-u orvenna",
    };
    // The log goes to standard error, where it is captured, and the debug domain is enabled so the
    // refusal shows there too.
    platform::RouteLogToStandardError();
    testing_support::ScopedEnv debug("G_MESSAGES_DEBUG", platform::kLogDomain);
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        ::testing::internal::CaptureStderr();
        Uninstall(line);
        const std::string report = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(report.find("orvenna: uninstall refused"), std::string::npos) << report;
        EXPECT_NE(report.find(std::string(platform::kLogDomain) + "-DEBUG"), std::string::npos)
            << "the refusal is in the debug output too:\n"
            << report;
        EXPECT_EQ(StatesBelow(HomeFolder()), before);
    }
    // Not even the Trash folder was created, so no line moved anything there.
    EXPECT_FALSE(platform::PathExists(DataHome() + "/Trash"));
}

// Runs a probe program that copies itself into the cache and starts the copy; the copy writes what
// it received to the file named in PROBE_OUT.
TEST(UninstallCopyTest, CopiesItselfToTheCacheAndStartsTheCopyWithItsOwnPath) {
    TempDir dir;
    const std::string out = dir / "started";
    testing_support::ScopedEnv probeOut("PROBE_OUT", out.c_str());
    // The expected line uses the resolved path, since that is the path the starter reports for
    // itself.
    const std::string probe = std::filesystem::canonical(UNINSTALL_COPY_PROBE).string();
    const std::string copy = DataHome() + "/cache/pxqvtmpu.exe";
    // Only the data home exists, so the first round has to create the cache folder itself.
    ASSERT_TRUE(platform::MakeFolderWithParents(DataHome(), 0700));

    // first without a cache folder, then over a stale copy that is not executable
    for (const bool stale : {false, true}) {
        SCOPED_TRACE(stale ? "over a stale copy" : "no cache folder");
        // The stale copy has other bytes and no execute permission; the copy must replace it and
        // end up executable.
        if (stale) {
            WriteFile(copy, "an older build");
            ASSERT_EQ(::chmod(copy.c_str(), 0644), 0);
            // Removed so that this round's output cannot be mistaken for the previous one.
            platform::DeleteFile(out);
        } else {
            ASSERT_FALSE(platform::PathExists(DataHome() + "/cache"));
        }
        const auto run = RunCommand(ShellQuote(probe) + " 2>&1");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(ReadFile(copy), ReadFile(probe));
        EXPECT_EQ(::access(copy.c_str(), X_OK), 0);
        // Two strings, each ending in a NUL: the raw line, then the copy's own path.
        EXPECT_EQ(ReadFile(out), "-u " + probe + '\0' + copy + '\0')
            << "the copy ran with the raw line \"-u <the starter's path>\"";
    }
}

}  // namespace
