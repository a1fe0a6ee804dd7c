// The Debian package of tools/make-deb: what the checkers of Debian and of the desktop say of
// it, and a player's story with it on this machine: installed with apt, started from the
// menu's command in a fresh home, signed in, and removed again without touching the player's
// own installation; and an upgrade to a newer package, which the player's next start from the
// menu runs. The package comes from ORVENNA_DEB, the newer one from ORVENNA_NEWER_DEB (the same
// build stamped with a higher version; run-tests.sh builds both and sets them); installing
// needs root.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "gui/LoginSteps.h"
#include "gui/rig/GuiSession.h"
#include "platform/FileSystem.h"
#include "support/TestSupport.h"

using gui_rig::GuiSession;
using login_steps::Login;
using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::VersionNoteOf;
using namespace std::chrono_literals;

namespace {

const std::string kMenuEntry = "/usr/share/applications/Valdoro-Orvenna-Orvenna.desktop";
const std::string kMetainfo = "/usr/share/metainfo/com.valdoro.Orvenna.metainfo.xml";
const std::string kSystemProgram = "/usr/bin/orvenna";

std::string PackagePath() {
    const char* path = std::getenv("ORVENNA_DEB");
    return path != nullptr ? path : "";
}

#define SKIP_WITHOUT_PACKAGE()                                                               \
    if (PackagePath().empty() || !platform::IsRegularFile(PackagePath())) {                  \
        GTEST_SKIP() << "skipped: no package; build one with tools/make-deb and name it in " \
                        "ORVENNA_DEB (run-tests.sh does both)";                              \
    }

// A command's output with its standard error, expecting it to succeed.
std::string MustRun(const std::string& command) {
    const auto result = RunCommand(command + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << command << "\n" << result.output;
    return result.output;
}

// The menu's items named Orvenna as the desktop-entry rules resolve them (GIO's own reading
// of the data folders: one item per desktop-file ID, the first folder's entry winning), one
// "ID|file|command line" text each.
std::vector<std::string> OrvennaMenuItems(GuiSession& session) {
    const std::string script =
        "import gi\n"
        "gi.require_version('Gio', '2.0')\n"
        "from gi.repository import Gio\n"
        "for app in Gio.AppInfo.get_all():\n"
        "    if app.get_name() == 'Orvenna' and app.should_show():\n"
        "        print(app.get_id(), app.get_filename(), app.get_commandline(), sep='|')\n";
    const auto run = RunCommand("env HOME=" + ShellQuote(session.Home()) +
                                " XDG_DATA_HOME=" + ShellQuote(session.DataHome()) +
                                " XDG_CONFIG_HOME=" + ShellQuote(session.ConfigHome()) +
                                " XDG_DATA_DIRS=/usr/local/share:/usr/share /usr/bin/python3 -c " +
                                ShellQuote(script) + " 2>&1");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start < run.output.size()) {
        const std::size_t end = run.output.find('\n', start);
        items.push_back(run.output.substr(start, end - start));
        start = end == std::string::npos ? run.output.size() : end + 1;
    }
    return items;
}

// The file a process runs from, as the kernel names it.
std::string ExecutableOf(pid_t pid) {
    std::string link(4096, '\0');
    const ssize_t n =
        ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), link.data(), link.size());
    link.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return link;
}

// The process that shows a window.
pid_t ProcessOf(GuiSession& session, gui_rig::WindowId window) {
    const auto pid = session.NumberProperty(window, "_NET_WM_PID");
    return pid && !pid->empty() ? static_cast<pid_t>(pid->front()) : 0;
}

// Ends a launcher as a player closing it would have it gone, and waits until no process runs
// the system's program or the player's copy (its game host follows it).
bool EndLauncher(GuiSession& session, pid_t launcher, const std::string& copy) {
    if (launcher <= 0 || ::kill(launcher, SIGTERM) != 0) {
        return false;
    }
    return gui_rig::WaitUntil(
        [&] {
            for (const auto& process : session.Processes()) {
                const std::string program = ExecutableOf(process.pid);
                if (program.starts_with(kSystemProgram) || program.starts_with(copy)) {
                    return false;
                }
            }
            return true;
        },
        30s);
}

TEST(PackageTest, TheCheckersAcceptThePackageAndItsFiles) {
    SKIP_WITHOUT_PACKAGE();
    const std::string deb = ShellQuote(PackagePath());
    // lintian: no error and no warning (informational tags are shown in the output).
    MustRun("lintian --fail-on error,warning " + deb);

    TempDir unpacked;
    MustRun("dpkg-deb -x " + deb + " " + ShellQuote(unpacked.Path()));
    const std::string root = unpacked.Path();
    MustRun("appstreamcli validate --no-net " + ShellQuote(root + kMetainfo));
    MustRun("desktop-file-validate " + ShellQuote(root + kMenuEntry));
    // The manual page renders without a warning.
    const auto man =
        RunCommand("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l " +
                   ShellQuote(root + "/usr/share/man/man1/orvenna.1.gz") + " 2>&1 >/dev/null");
    EXPECT_EQ(man.output, "");
    // The PNG icon is 128 by 128 pixels (its header's width and height, big-endian).
    const std::string png = ReadFile(root + "/usr/share/icons/hicolor/128x128/apps/orvenna.png");
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x80\0\0\0\x80", 8));
    EXPECT_NE(ReadFile(root + "/usr/share/icons/hicolor/scalable/apps/orvenna.svg").find("<svg"),
              std::string::npos);

    // The package's version is the one in the program's note; its dependencies name the
    // libraries it links and what it loads at run time.
    const std::string note = MustRun("readelf --notes " + ShellQuote(root + "/usr/bin/orvenna"));
    std::smatch version;
    ASSERT_TRUE(std::regex_search(note, version, std::regex("\"version\":\"([^\"]+)\""))) << note;
    EXPECT_EQ(MustRun("dpkg-deb -f " + deb + " Version"), version[1].str() + "\n");
    const std::string depends = MustRun("dpkg-deb -f " + deb + " Depends");
    for (const char* needed :
         {"libwebkit2gtk-4.1-0", "libgtk-3-0", "libsoup-3.0-0", "libsodium23", "libminizip1",
          "libdbusmenu-glib4", "glib-networking", "fonts-noto-cjk", "libgl1-mesa-dri",
          "gstreamer1.0-plugins-base", "gstreamer1.0-plugins-good", "gstreamer1.0-libav"}) {
        EXPECT_NE(depends.find(needed), std::string::npos) << needed << " in " << depends;
    }
}

class PackageInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_PACKAGE();
        if (::geteuid() != 0) {
            GTEST_SKIP() << "skipped: installing the package needs root";
        }
        // A newer package left by an earlier run is replaced too.
        MustRun(
            "DEBIAN_FRONTEND=noninteractive apt-get install -y -q --reinstall "
            "--allow-downgrades --no-install-recommends " +
            ShellQuote(PackagePath()));
        m_installed = true;
    }
    void TearDown() override {
        if (m_installed && platform::PathExists("/usr/bin/orvenna")) {
            RunCommand("DEBIAN_FRONTEND=noninteractive apt-get remove -y -q orvenna 2>&1");
        }
    }

    bool m_installed = false;
};

TEST_F(PackageInstallTest, APlayerStartsItFromTheMenuSignsInAndKeepsTheirInstallationWhenItGoes) {
    GuiSession session;
    const std::string data = session.DataHome();
    const std::string site = login_steps::StartSite(session);

    // Before the first start the menu holds the system's entry.
    EXPECT_EQ(OrvennaMenuItems(session),
              std::vector<std::string>{"Valdoro-Orvenna-Orvenna.desktop|" + kMenuEntry +
                                       "|/usr/bin/orvenna 1"});

    // Started with the menu entry's command, it installs itself as any first start does.
    Login login = login_steps::StartLauncher(session, site, "/usr/bin/orvenna", {"1"});
    ASSERT_NE(login.splash, 0u);
    ASSERT_TRUE(login_steps::WaitForPageShown(*login.program));
    const std::string copy = data + "/plexo/qv/orvenna";
    ASSERT_TRUE(platform::IsRegularFile(copy));
    EXPECT_EQ(ReadFile(copy), ReadFile("/usr/bin/orvenna"));
    EXPECT_NE(ReadFile(data + "/plexo/qv/res/systemset.ini").find("start=1001"), std::string::npos);
    const std::string play = data + "/applications/Valdoro/Orvenna/Orvenna.desktop";
    for (const std::string& entry :
         {play, data + "/applications/Valdoro/Orvenna/卸载-Orvenna.desktop",
          session.DesktopDir() + "/Valdoro《Orvenna》.desktop"}) {
        MustRun("desktop-file-validate " + ShellQuote(entry));
    }

    // One Orvenna in the menu: the player's own entry, which has the system entry's ID.
    const auto items = OrvennaMenuItems(session);
    ASSERT_EQ(items.size(), 1u) << testing::PrintToString(items);
    EXPECT_EQ(items.front().substr(0, items.front().find('|')), "Valdoro-Orvenna-Orvenna.desktop");
    EXPECT_NE(items.front().find("|" + play + "|"), std::string::npos) << items.front();
    EXPECT_NE(items.front().find(copy), std::string::npos) << items.front();

    login_steps::SignIn(session, login, "orvenna");
    EXPECT_TRUE(login.program->WaitForLine(std::regex("game address: http://127\\.0\\.0\\.1:[0-9]+"
                                                      "/game/play_gamecode\\.php…$"),
                                           60s))
        << login.program->Stderr();

    // Removing the package leaves the player's folder, copy and entries alone.
    const std::string listing = "find " + ShellQuote(data + "/plexo/qv") + " " +
                                ShellQuote(data + "/applications") + " " +
                                ShellQuote(session.DesktopDir()) +
                                " -path '*/webdata' -prune -o -printf '%p %s %T@\\n' | sort";
    const std::string before = RunCommand(listing).output;
    MustRun("DEBIAN_FRONTEND=noninteractive apt-get remove -y -q orvenna");
    EXPECT_FALSE(platform::PathExists("/usr/bin/orvenna"));
    EXPECT_FALSE(platform::PathExists(kMenuEntry));
    EXPECT_EQ(RunCommand(listing).output, before);
    EXPECT_EQ(OrvennaMenuItems(session), items);
}

TEST_F(PackageInstallTest, AnUpgradeReachesThePlayerFromTheMenuAndTheirCopyOutlivesThePackage) {
    const char* newerDeb = std::getenv("ORVENNA_NEWER_DEB");
    if (newerDeb == nullptr || !platform::IsRegularFile(newerDeb)) {
        GTEST_SKIP() << "skipped: no newer package; make one with tools/make-deb --version and "
                        "name it in ORVENNA_NEWER_DEB (run-tests.sh does both)";
    }
    const std::string older = VersionNoteOf(kSystemProgram);
    std::string newer = MustRun("dpkg-deb -f " + ShellQuote(newerDeb) + " Version");
    newer.erase(newer.find_last_not_of('\n') + 1);
    ASSERT_NE(newer, older);
    GuiSession session;
    const std::string site = login_steps::StartSite(session);
    const std::string copy = session.DataHome() + "/plexo/qv/orvenna";

    // The first start from the menu installs the player's copy; the player signs in and plays,
    // then ends the game.
    Login first = login_steps::StartLauncher(session, site, kSystemProgram, {"1"});
    ASSERT_NE(first.splash, 0u);
    login_steps::SignIn(session, first, "orvenna");
    ASSERT_TRUE(first.program->WaitForLine(std::regex("game address: "), 60s))
        << first.program->Stderr();
    EXPECT_EQ(VersionNoteOf(copy), older);
    ASSERT_TRUE(EndLauncher(session, first.program->Pid(), copy));

    // The newer package comes; the player's copy is the package manager's business no more.
    MustRun("DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends " +
            ShellQuote(newerDeb));
    EXPECT_EQ(VersionNoteOf(kSystemProgram), newer);
    EXPECT_EQ(VersionNoteOf(copy), older);

    // The menu starts the player's copy, which hands over to the newer program: that one shows
    // the login, asks the version server as itself, and has replaced the copy.
    const auto items = OrvennaMenuItems(session);
    ASSERT_EQ(items.size(), 1u) << testing::PrintToString(items);
    const std::string command = items.front().substr(items.front().rfind('|') + 1);
    ASSERT_TRUE(command == copy + " 1" || command == "\"" + copy + "\" 1") << command;
    Login upgraded = login_steps::StartLauncher(session, site, copy, {"1"});
    ASSERT_NE(upgraded.splash, 0u);
    ASSERT_TRUE(login_steps::WaitForPageShown(*upgraded.program)) << upgraded.program->Stderr();
    EXPECT_EQ(upgraded.program->WaitExit(), 0) << "the copy hands over and ends";
    EXPECT_TRUE(upgraded.program->FindLine(std::regex("the system's program " + kSystemProgram +
                                                      " " + newer + " is newer than this copy " +
                                                      older + ": handing over to it")))
        << upgraded.program->Stderr();
    const pid_t launcher = ProcessOf(session, upgraded.splash);
    EXPECT_EQ(ExecutableOf(launcher), kSystemProgram);
    EXPECT_NE(login_steps::SiteGet(site, "/__control/versions").find("\"v\": \"" + newer + "\""),
              std::string::npos);
    EXPECT_EQ(VersionNoteOf(copy), newer);
    EXPECT_EQ(RunCommand("cmp -s " + ShellQuote(copy) + " " + kSystemProgram).exitCode, 0)
        << "the copy is the system's program";
    ASSERT_TRUE(EndLauncher(session, launcher, copy));

    // Without the package, the player's copy, now the newer build, starts and shows the login.
    MustRun("DEBIAN_FRONTEND=noninteractive apt-get remove -y -q orvenna");
    EXPECT_FALSE(platform::PathExists(kSystemProgram));
    Login own = login_steps::StartLauncher(session, site, copy, {"1"});
    ASSERT_NE(own.splash, 0u);
    EXPECT_TRUE(login_steps::WaitForPageShown(*own.program)) << own.program->Stderr();
    EXPECT_TRUE(own.program->IsRunning());
    EXPECT_EQ(ExecutableOf(ProcessOf(session, own.splash)), copy);
    EXPECT_EQ(VersionNoteOf(copy), newer);
}

}  // namespace
