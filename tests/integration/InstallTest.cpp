// The first-run setup in a temporary home, with the built program as the running program, and
// the desktop entries it writes, checked with the tools and the desktop library that read them.
#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/AppPaths.h"
#include "app/FileVersion.h"
#include "app/Settings.h"
#include "platform/FileSystem.h"
#include "platform/Resources.h"
#include "platform/XdgFolders.h"
#include "res/Artwork.h"
#include "setup/DesktopEntry.h"
#include "setup/FirstRunSetup.h"
#include "support/TestSupport.h"

using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// A file's bytes as the packaged archive holds them, read by unzip.
std::string Packaged(const std::string& name) {
    return RunCommand("unzip -p " + ShellQuote(DATA_ZIP) + " " + ShellQuote(name)).output;
}

std::string Md5(const std::string& path) {
    return RunCommand("md5sum < " + ShellQuote(path)).output.substr(0, 32);
}

bool IsExecutable(const std::string& path) {
    return ::access(path.c_str(), X_OK) == 0;
}

// Everything that shows whether a file was written: a rewrite in place keeps the inode but
// not the planted time; an atomic replacement gives a new inode.
struct FileState {
    ino_t inode = 0;
    std::int64_t mtimeNs = 0;
    mode_t mode = 0;
    std::string bytes;
    bool operator==(const FileState&) const = default;
};

std::optional<FileState> StateOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return FileState{st.st_ino, std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec,
                     st.st_mode, S_ISREG(st.st_mode) ? ReadFile(path) : std::string()};
}

std::map<std::string, FileState> StatesBelow(const std::string& folder) {
    std::map<std::string, FileState> states;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        states[entry.path().string()] = *StateOf(entry.path().string());
    }
    return states;
}

constexpr std::time_t kPlantedTime = 978307200;  // 2001-01-01, long before any test ran

void PlantOldTime(const std::string& path) {
    const timespec times[2] = {{kPlantedTime, 0}, {kPlantedTime, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

void ExpectValidEntry(const std::string& path) {
    const auto result = RunCommand("desktop-file-validate " + ShellQuote(path) + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << path << "\n" << result.output;
    EXPECT_EQ(result.output, "") << path;
}

class InstallTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::mkdir((m_home / "Desktop").c_str(), 0755), 0); }

    // The first-run setup in this test's home, as if running were the running program.
    void RunSetup(const std::string& running) const {
        RunFirstRunSetup(
            MakeAppPaths({m_dataHome, m_home / ".cache", m_home / "Desktop"}, running));
    }

    // A program file named "orvenna" in a folder of its own outside the home, as if
    // downloaded: the build itself (empty version), a copy stamped with another version, or
    // a program without any version ("none").
    std::string Program(const std::string& version, const std::string& folder) {
        const std::string dir = m_downloads / folder;
        std::filesystem::create_directories(dir);
        const std::string path = dir + "/orvenna";
        if (version.empty()) {
            EXPECT_TRUE(platform::CopyFileReplacing(ORVENNA_EXE, path));
        } else if (version == "none") {
            EXPECT_TRUE(platform::CopyFileReplacing("/bin/true", path));
        } else {
            EXPECT_EQ(RunCommand(std::string(STAMP_TOOL " ") + ShellQuote(ORVENNA_EXE) + " " +
                                 ShellQuote(path) + " " + version)
                          .exitCode,
                      0);
        }
        return path;
    }

    std::string Installed() const { return m_paths.installedExecutable; }
    std::string DesktopEntry() const { return m_home / "Desktop/" + GetDesktopShortcutName(); }
    std::string PlayEntry() const { return m_paths.menuGameFolder + "/" + GetPlayShortcutName(); }
    std::string UninstallEntry() const {
        return m_paths.menuGameFolder + "/" + GetUninstallShortcutName();
    }
    std::string ReadStart() const {
        return Settings(m_paths.settingsFile).ReadSetting("Setting", "start", "-1");
    }

    // The entry exactly as the program writes it for the installed executable, executable
    // and accepted by desktop-file-validate.
    void ExpectProgramEntry(const std::string& path, const std::string& arguments,
                            bool uninstallIcon) const {
        SCOPED_TRACE(path);
        ASSERT_TRUE(platform::IsRegularFile(path));
        std::string name = platform::FileNameOf(path);
        name.resize(name.size() - std::string_view(".desktop").size());
        EXPECT_EQ(ReadFile(path), FormatDesktopEntry(name, Installed(), arguments,
                                                     ShortcutIconFor(Installed(), uninstallIcon)));
        EXPECT_TRUE(IsExecutable(path));
        ExpectValidEntry(path);
    }

    TempDir m_home;
    const std::string m_dataHome = m_home / ".local/share";
    // The installation's paths: every program file here is called "orvenna".
    const AppPaths m_paths =
        MakeAppPaths({m_dataHome, m_home / ".cache", m_home / "Desktop"}, "/any/orvenna");
    TempDir m_downloads;
};

TEST_F(InstallTest, ACleanHomeGetsTheWholeInstallation) {
    ASSERT_FALSE(platform::PathExists(m_dataHome)) << "the data folder starts missing";
    const std::string running = Program("", "download");
    RunSetup(running);

    ASSERT_TRUE(platform::IsDirectory(m_paths.userDataFolder));
    ASSERT_TRUE(platform::IsDirectory(m_paths.resourceFolder));
    struct stat appData {};
    ASSERT_EQ(::stat(m_dataHome.c_str(), &appData), 0);
    EXPECT_EQ(appData.st_mode & 0777, 0700u) << "a data folder we make is private";

    // the defaults, as unzip reads them from the packaged archive, then start=1001
    const std::string packagedSettings = Packaged("systemset.ini");
    EXPECT_EQ(packagedSettings.size(), 137u);
    EXPECT_EQ(ReadFile(m_paths.settingsFile), packagedSettings + "start=1001\r\n");
    EXPECT_EQ(ReadStart(), "1001");
    TempDir unzipped;
    ASSERT_EQ(RunCommand("unzip -q " + ShellQuote(DATA_ZIP) + " -d " + ShellQuote(unzipped.Path()))
                  .exitCode,
              0);
    EXPECT_EQ(Md5(m_paths.resourceFolder + "/uninstall.ico"), Md5(unzipped / "uninstall.ico"));
    EXPECT_EQ(RunCommand("head -c 137 " + ShellQuote(m_paths.settingsFile) + " | md5sum")
                  .output.substr(0, 32),
              Md5(unzipped / "systemset.ini"));

    // the program's icon, once the program carries one
    std::vector<std::string> expectedRes = {"systemset.ini", "uninstall.ico"};
    if (const auto icon = platform::LoadResourceBytes(art::kAppIcon.type, art::kAppIcon.id)) {
        expectedRes.insert(expectedRes.begin(), "orvenna.png");
        const std::string png = m_paths.resourceFolder + "/orvenna.png";
        EXPECT_EQ(ReadFile(png),
                  std::string(reinterpret_cast<const char*>(icon->Data()), icon->Size()));
        EXPECT_NE(RunCommand("identify " + ShellQuote(png)).output.find(" PNG "),
                  std::string::npos);
    } else {
        EXPECT_FALSE(platform::PathExists(m_paths.resourceFolder + "/orvenna.png"));
    }
    // nothing else: no data.zip, no temporary files left behind
    auto names = *platform::ListFolder(m_paths.resourceFolder);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expectedRes);

    ExpectProgramEntry(DesktopEntry(), "1", false);
    ExpectProgramEntry(PlayEntry(), "1", false);
    ExpectProgramEntry(UninstallEntry(), "-u", true);
    EXPECT_EQ(platform::ListFolder(m_paths.menuGameFolder)->size(), 2u);
    EXPECT_EQ(*platform::ListFolder(m_paths.menuPublisherFolder),
              std::vector<std::string>{"Orvenna"});

    // the installed copy: the running program's bytes, executable, with its version
    EXPECT_EQ(ReadFile(Installed()), ReadFile(running));
    EXPECT_TRUE(IsExecutable(Installed()));
    EXPECT_EQ(GetFileVersionText(Installed()), ORVENNA_VERSION);
}

TEST_F(InstallTest, ASecondStartFromTheInstalledCopyRewritesOnlyTheMenuEntries) {
    RunSetup(Program("", "download"));
    // Plant an old time everywhere: extraction would set the archive's times and every other
    // write the current one, so a file keeps the planted time only when nothing wrote it.
    for (const auto& [path, state] : StatesBelow(m_paths.userDataFolder)) {
        PlantOldTime(path);
    }
    for (const std::string& entry : {DesktopEntry(), PlayEntry(), UninstallEntry()}) {
        PlantOldTime(entry);
    }
    const auto before = StatesBelow(m_paths.userDataFolder);
    const auto desktopBefore = StateOf(DesktopEntry());

    RunSetup(Installed());

    EXPECT_EQ(StatesBelow(m_paths.userDataFolder), before)
        << "no file of the program folder (res, settings, icons, executable) changed";
    EXPECT_EQ(StateOf(DesktopEntry()), desktopBefore);
    for (const std::string& entry : {PlayEntry(), UninstallEntry()}) {
        EXPECT_NE(StateOf(entry)->mtimeNs, std::int64_t{kPlantedTime} * 1000000000)
            << entry << " was rewritten";
    }
    ExpectProgramEntry(PlayEntry(), "1", false);
    ExpectProgramEntry(UninstallEntry(), "-u", true);
}

TEST_F(InstallTest, OnlyAMissingVersionlessOrOlderInstalledCopyIsReplaced) {
    // installed: the copy in place before the start ("missing": none; "none": a program
    // without a version); running: the program started from elsewhere.
    const struct {
        const char* installed;
        const char* running;
        bool replaced;
    } cases[] = {
        {"1.0.0.9", "1.0.0.10", true},   // a newer program
        {"1.0.1.0", "1.0.0.10", true},   // 1010 < 10010
        {"missing", "1.0.0.8", true},    // any program installs itself
        {"none", "1.0.0.9", true},       // an installed file without a version
        {"none", "none", true},          // ... even by another one without a version
        {"1.0.0.10", "1.0.1.0", false},  // an older one
        {"1.0.0.9", "1.0.0.8", false},
        {"1.0.0.9", "1.0.0.9", false},  // the same version from elsewhere
        {"1.0.0.9", "none", false},     // a program without a version, e.g. /bin/true
    };
    ASSERT_TRUE(platform::MakeFolderWithParents(m_paths.userDataFolder, 0700));
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("installed ") + c.installed + ", running " + c.running);
        ++row;
        const std::string running = Program(c.running, "running" + std::to_string(row));
        platform::DeleteFile(Installed());
        if (std::string_view(c.installed) != "missing") {
            ASSERT_TRUE(platform::CopyFileReplacing(
                Program(c.installed, "installed" + std::to_string(row)), Installed()));
            PlantOldTime(Installed());
        }
        const auto before = StateOf(Installed());

        RunSetup(running);

        if (c.replaced) {
            EXPECT_NE(StateOf(Installed()), before) << "a new file took its place";
            EXPECT_EQ(ReadFile(Installed()), ReadFile(running));
            EXPECT_EQ(GetFileVersionText(Installed()), GetFileVersionText(running));
            EXPECT_TRUE(IsExecutable(Installed()));
        } else {
            EXPECT_EQ(StateOf(Installed()), before) << "the installed copy stays untouched";
        }
        // the entries always name the installed copy, never the running file
        ExpectProgramEntry(PlayEntry(), "1", false);
    }
}

TEST_F(InstallTest, DefaultFilesAreUnpackedAgainUnlessTheSettingsSayStart1001) {
    RunSetup(Program("", "download"));
    const std::string packagedSettings = Packaged("systemset.ini");
    const std::string packagedIcon = Packaged("uninstall.ico");
    const std::string res = m_paths.resourceFolder;
    const struct {
        const char* name;
        std::optional<std::string> settings;  // nothing: the file is deleted
        std::string settingsAfter;
        bool unpacked;  // uninstall.ico restored and a stray data.zip deleted
    } cases[] = {
        {"settings deleted", std::nullopt, packagedSettings + "start=1001\r\n", true},
        {"start missing", "[Info]\r\ncode=player\r\n[Setting]\r\nsoundoff=1\r\n[Last]\r\nx=1\r\n",
         "[Info]\r\ncode=player\r\n[Setting]\r\nsoundoff=1\r\nstart=1001\r\n[Last]\r\nx=1\r\n",
         true},
        {"start not 1001", "[Info]\r\ncode=player\r\n[Setting]\r\nstart=5\r\nsoundoff=1\r\n",
         "[Info]\r\ncode=player\r\n[Setting]\r\nstart=1001\r\nsoundoff=1\r\n", true},
        {"no Setting section", "[Info]\ncode=p\n", "[Info]\ncode=p\n[Setting]\nstart=1001\n", true},
        {"start=1001", "[Setting]\r\nsoundoff=1\r\nSTART = 1001\r\n",
         "[Setting]\r\nsoundoff=1\r\nSTART = 1001\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.settings) {
            WriteFile(m_paths.settingsFile, *c.settings);
        } else {
            ASSERT_TRUE(platform::DeleteFile(m_paths.settingsFile));
        }
        WriteFile(res + "/uninstall.ico", "damaged");
        WriteFile(res + "/data.zip", "stray");

        RunSetup(Installed());

        EXPECT_EQ(ReadFile(m_paths.settingsFile), c.settingsAfter);
        EXPECT_EQ(ReadFile(res + "/uninstall.ico"), c.unpacked ? packagedIcon : "damaged");
        EXPECT_EQ(platform::PathExists(res + "/data.zip"), !c.unpacked);
    }
}

TEST_F(InstallTest, ADefaultFileThatCannotBeWrittenIsUnpackedAtTheNextStart) {
    // Something in the way of uninstall.ico: the settings are unpacked, but not marked so.
    const std::string icon = m_paths.resourceFolder + "/uninstall.ico";
    ASSERT_TRUE(platform::MakeFolderWithParents(icon, 0755));
    RunSetup(Program("", "download"));
    EXPECT_EQ(ReadFile(m_paths.settingsFile), Packaged("systemset.ini"));
    EXPECT_EQ(ReadStart(), "-1");

    ASSERT_EQ(::rmdir(icon.c_str()), 0);
    RunSetup(Installed());
    EXPECT_EQ(ReadFile(icon), Packaged("uninstall.ico"));
    EXPECT_EQ(ReadStart(), "1001");
}

TEST_F(InstallTest, AStrayArchiveInAFreshResourceFolderIsDeleted) {
    ASSERT_TRUE(platform::MakeFolderWithParents(m_paths.resourceFolder, 0700));
    WriteFile(m_paths.resourceFolder + "/data.zip", ReadFile(DATA_ZIP));
    RunSetup(Program("", "download"));
    EXPECT_FALSE(platform::PathExists(m_paths.resourceFolder + "/data.zip"));
    EXPECT_EQ(ReadFile(m_paths.resourceFolder + "/uninstall.ico"), Packaged("uninstall.ico"));
}

TEST_F(InstallTest, TheUsersDesktopEntryStaysAndMenuEntriesAreRewritten) {
    RunSetup(Program("", "download"));

    const std::string edited = "[Desktop Entry]\nType=Application\nName=My game\nExec=true\n";
    WriteFile(DesktopEntry(), edited);
    ASSERT_EQ(::chmod(DesktopEntry().c_str(), 0600), 0);
    WriteFile(PlayEntry(), "[Desktop Entry]\nName=changed\n");
    ASSERT_EQ(::chmod(PlayEntry().c_str(), 0644), 0);
    ASSERT_TRUE(platform::DeleteFile(UninstallEntry()));

    RunSetup(Installed());
    EXPECT_EQ(ReadFile(DesktopEntry()), edited) << "an existing desktop entry is the user's";
    EXPECT_FALSE(IsExecutable(DesktopEntry()));
    ExpectProgramEntry(PlayEntry(), "1", false);  // executable again
    ExpectProgramEntry(UninstallEntry(), "-u", true);

    ASSERT_TRUE(platform::DeleteFile(DesktopEntry()));
    ASSERT_TRUE(platform::DeleteFile(PlayEntry()));
    RunSetup(Installed());
    ExpectProgramEntry(DesktopEntry(), "1", false);
    ExpectProgramEntry(PlayEntry(), "1", false);
}

TEST_F(InstallTest, WithoutADesktopFolderNoneIsMade) {
    ASSERT_EQ(::rmdir((m_home / "Desktop").c_str()), 0);
    RunSetup(Program("", "download"));
    EXPECT_FALSE(platform::PathExists(m_home / "Desktop"));
    ExpectProgramEntry(PlayEntry(), "1", false);
    ExpectProgramEntry(UninstallEntry(), "-u", true);
    EXPECT_TRUE(IsExecutable(Installed()));
}

// A backslash is an ordinary character of a Linux folder name; only names inside the archive
// take it as a separator.
TEST_F(InstallTest, ABackslashInTheDataFolderIsAnOrdinaryCharacter) {
    const std::string dataHome = m_home / "da\\ta";
    const AppPaths paths =
        MakeAppPaths({dataHome, m_home / ".cache", m_home / "Desktop"}, "/any/orvenna");
    RunFirstRunSetup(
        MakeAppPaths({dataHome, m_home / ".cache", m_home / "Desktop"}, Program("", "download")));
    EXPECT_EQ(ReadFile(paths.resourceFolder + "/uninstall.ico"), Packaged("uninstall.ico"));
    EXPECT_EQ(ReadFile(paths.settingsFile), Packaged("systemset.ini") + "start=1001\r\n");
    EXPECT_FALSE(platform::PathExists(m_home / "da")) << "nothing went to a folder \"da\"";
    EXPECT_TRUE(IsExecutable(paths.installedExecutable));
}

// Starts an entry the way desktops do, through GIO's desktop-entry launcher, and returns the
// argument vector the started program received (argv_probe writes it to $ARGV_PROBE_OUT).
std::optional<std::vector<std::string>> LaunchEntry(const std::string& entry,
                                                    const std::string& out) {
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    if (info == nullptr) {
        ADD_FAILURE() << "GIO does not load " << entry;
        return std::nullopt;
    }
    GPid pid = 0;
    GError* error = nullptr;
    const bool launched = g_desktop_app_info_launch_uris_as_manager(
        info, nullptr, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
        [](GDesktopAppInfo*, GPid started, gpointer data) { *static_cast<GPid*>(data) = started; },
        &pid, &error);
    g_object_unref(info);
    if (!launched) {
        ADD_FAILURE() << "GIO cannot start " << entry << ": " << error->message;
        g_error_free(error);
        return std::nullopt;
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the started program failed";
        return std::nullopt;
    }
    const std::string bytes = ReadFile(out);
    std::vector<std::string> argv;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = bytes.find('\0', start);
        argv.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return argv;
}

TEST(ShortcutTest, EntriesForUnusualPathsValidateAndStartTheirTarget) {
    TempDir dir;
    const std::string entries = dir / "entries";
    ASSERT_EQ(::mkdir(entries.c_str(), 0755), 0);
    const std::string out = dir / "argv";
    testing_support::ScopedEnv argvOut("ARGV_PROBE_OUT", out.c_str());
    // No session bus: the launcher's "launched" signal has nobody to go to.
    testing_support::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");

    const struct {
        const char* folder;
        const char* program;
        const char* arguments;
        std::vector<std::string> receivedArguments;
        // GIO looks for the program before it turns "%%" back into "%", so it cannot load an
        // entry whose program path holds a "%" however the entry is written.
        bool gioCanStart = true;
    } cases[] = {
        {"plexo/qv", "orvenna", "1", {"1"}},
        {"my games/or venna", "orvenna", "-u", {"-u"}},
        {"\"double\" 'single'", "or\"ven'na", "1", {"1"}},
        {"$HOME and `id`", "$PATH", "1", {"1"}},
        {"100% %u %f %%", "a%b", "1", {"1"}, false},
        {"中文 游戏", "卸载-Orvenna", "-u", {"-u"}},
        {"back\\slash; & | < > ~ * ? # ( )", "o\\n", "1", {"1"}},
        {"tab\there", "a=b", "1", {"1"}},
        {"args", "orvenna", "50% %u $x it's a\\b ~", {"50%", "%u", "$x", "it's", "a\\b", "~"}},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + "/" + c.program);
        const std::string folder = dir / ("targets/" + std::string(c.folder));
        std::filesystem::create_directories(folder);
        const std::string target = folder + "/" + c.program;
        ASSERT_TRUE(platform::CopyFileReplacing(ARGV_PROBE, target));
        const std::string name = "entry " + std::to_string(++row) + ".desktop";
        ASSERT_TRUE(CreateShortcut(target, c.arguments, entries, name, row % 2 == 0));

        const std::string path = entries + "/" + name;
        ExpectValidEntry(path);
        EXPECT_TRUE(IsExecutable(path));

        // what a desktop reads back: the name, the icon beside the target, the command
        GKeyFile* keys = g_key_file_new();
        ASSERT_TRUE(g_key_file_load_from_file(keys, path.c_str(), G_KEY_FILE_NONE, nullptr));
        char* readName = g_key_file_get_string(keys, "Desktop Entry", "Name", nullptr);
        char* readIcon = g_key_file_get_string(keys, "Desktop Entry", "Icon", nullptr);
        EXPECT_STREQ(readName, ("entry " + std::to_string(row)).c_str());
        EXPECT_EQ(std::string(readIcon ? readIcon : ""), ShortcutIconFor(target, row % 2 == 0));
        g_free(readName);
        g_free(readIcon);
        g_key_file_free(keys);

        if (c.gioCanStart) {
            std::vector<std::string> expected = {target};
            expected.insert(expected.end(), c.receivedArguments.begin(), c.receivedArguments.end());
            EXPECT_EQ(LaunchEntry(path, out), expected);
        }
    }

    // an existing entry is replaced; a folder that is not there saves nothing
    const std::string first = entries + "/entry 1.desktop";
    ASSERT_EQ(::chmod(first.c_str(), 0600), 0);
    ASSERT_TRUE(CreateShortcut("/opt/other/orvenna", "1", entries, "entry 1.desktop", false));
    EXPECT_NE(ReadFile(first).find("Exec=\"/opt/other/orvenna\" 1\n"), std::string::npos);
    EXPECT_TRUE(IsExecutable(first));
    EXPECT_FALSE(CreateShortcut("/opt/orvenna", "1", dir / "missing", "x.desktop", false));
    EXPECT_FALSE(CreateShortcut("/opt/\x01/orvenna", "1", entries, "bad.desktop", false));
    EXPECT_FALSE(platform::PathExists(entries + "/bad.desktop"));
}

}  // namespace
