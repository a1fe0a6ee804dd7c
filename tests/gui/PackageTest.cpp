// The Debian package of tools/make-deb: what the checkers of Debian and of the desktop say of
// it, and a player's story with it on this machine: installed with apt, started from the
// menu's command in a fresh home, signed in, and removed again without touching the player's
// own installation. The package comes from ORVENNA_DEB (run-tests.sh builds it and sets it);
// installing needs root.
#include <gtest/gtest.h>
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
using namespace std::chrono_literals;

namespace {

const std::string kMenuEntry = "/usr/share/applications/Valdoro-Orvenna-Orvenna.desktop";
const std::string kMetainfo = "/usr/share/metainfo/com.valdoro.Orvenna.metainfo.xml";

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
        MustRun(
            "DEBIAN_FRONTEND=noninteractive apt-get install -y -q --reinstall "
            "--no-install-recommends " +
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

}  // namespace
