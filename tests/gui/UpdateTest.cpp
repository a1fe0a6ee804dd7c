// The self-update of an installed launcher, from the login page's first load to the new build
// running: the real program against the local publisher site.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "gui/LoginSteps.h"
#include "gui/rig/GuiSession.h"
#include "platform/FileSystem.h"
#include "res/Artwork.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

using gui_rig::GuiSession;
using gui_rig::Program;
using gui_rig::WaitUntil;
using login_steps::Login;
using login_steps::StartLauncher;
using login_steps::StartSite;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::SmallDisk;
using testing_support::UpdateLogMessages;
using testing_support::VersionNoteOf;
using namespace std::chrono_literals;

namespace {

const std::string kSeparator = "=====================";

bool EndsWith(const std::vector<std::string>& messages, const std::vector<std::string>& tail) {
    return messages.size() >= tail.size() &&
           std::equal(tail.rbegin(), tail.rend(), messages.rbegin());
}

// A signed 1.0.1.0 of this build, served by a site of its own with buildFault (if any) on
// its path, and a publisher site that offers it to 1.0.0.9 only; then this build installed in
// the session's home. Returns the publisher site's address.
std::string OfferSignedBuild(GuiSession& session, const std::vector<std::string>& buildFault = {}) {
    const std::string builds = session.WorkDir() + "/builds";
    const std::string build = builds + "/orvenna-1.0.1.0";
    EXPECT_TRUE(platform::MakeFolderWithParents(builds, 0755));
    const auto made =
        RunCommand(ShellQuote(STAMP_TOOL) + " " + ShellQuote(ORVENNA_EXE) + " " +
                   ShellQuote(build) + " 1.0.1.0 && minisign -S -s " + ShellQuote(DEMO_SECRET_KEY) +
                   " -m " + ShellQuote(build) + " </dev/null 2>&1");
    EXPECT_EQ(made.exitCode, 0) << made.output;
    std::vector<std::string> arguments = {"--builds", builds};
    arguments.insert(arguments.end(), buildFault.begin(), buildFault.end());
    const std::string buildSite = StartSite(session, "plain", arguments);
    const std::string site =
        StartSite(session, "plain",
                  {"--version-answer-for", "1.0.0.9=" + buildSite + "/builds/orvenna-1.0.1.0"});
    Program& setup = session.Launch(INSTALL_PROBE, {ORVENNA_EXE});
    EXPECT_EQ(setup.WaitExit(), 0);
    return site;
}

std::string Installed(const GuiSession& session) {
    return session.DataHome() + "/plexo/qv/orvenna";
}

// What the version server was asked, through Python (no HTTP client is installed otherwise).
std::string SiteGetVersions(const std::string& site) {
    return RunCommand(
               "python3 -c 'import sys, urllib.request; "
               "sys.stdout.write(urllib.request.urlopen(sys.argv[1]).read().decode())' " +
               ShellQuote(site + "/__control/versions"))
        .output;
}

// The file a process runs from, as the kernel names it (" (deleted)" once it has gone).
std::string ExecutableOf(pid_t pid) {
    std::string link(4096, '\0');
    const ssize_t n =
        ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), link.data(), link.size());
    link.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return link;
}

// The session's processes whose whole command line matches pattern.
std::vector<pid_t> ProcessesMatching(GuiSession& session, const std::regex& pattern) {
    std::vector<pid_t> found;
    for (const auto& process : session.Processes()) {
        if (process.argv.size() == 1 && std::regex_search(process.argv[0], pattern)) {
            found.push_back(process.pid);
        }
    }
    return found;
}

// The login splash and popup of process pid, once both show.
Login LoginWindowsOf(GuiSession& session, Program& output, pid_t pid) {
    Login login{.program = &output};
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (gui_rig::WindowId w : session.FindWindows(
                     {.name = "^Orvenna登录器$", .pid = pid, .viewableOnly = true})) {
                const auto area = session.Geometry(w);
                if (area && area->width == art::kSplash.width) {
                    login.splash = w;
                } else if (area && area->width == art::kLoginPopup.width) {
                    login.popup = w;
                }
            }
            return login.splash != 0 && login.popup != 0;
        },
        60s));
    return login;
}

// A launcher whose hand-off could not copy the new build: the program folder is on a disk with
// room for half a build. The installed 1.0.0.9 downloads the signed 1.0.1.0 and hands off; the
// copy fails and the downloaded build carries on as the launcher. With offerACutShortBuild the
// version server offers that 1.0.1.0 a 1.0.2.0 whose download breaks off half-way. The player
// signs in, plays, and chooses another server.
void CarryOnAfterAFailedCopy(bool offerACutShortBuild) {
    SKIP_WITHOUT_SMALL_DISKS();
    GuiSession session({.tray = true});
    const std::string builds = session.WorkDir() + "/builds";
    const std::string build = builds + "/orvenna-1.0.1.0";
    ASSERT_TRUE(platform::MakeFolderWithParents(builds, 0755));
    const auto made = RunCommand(
        ShellQuote(STAMP_TOOL) + " " + ShellQuote(ORVENNA_EXE) + " " + ShellQuote(build) +
        " 1.0.1.0 && minisign -S -s " + ShellQuote(DEMO_SECRET_KEY) + " -m " + ShellQuote(build) +
        " </dev/null 2>&1 && " + ShellQuote(STAMP_TOOL) + " " + ShellQuote(ORVENNA_EXE) + " " +
        ShellQuote(builds + "/orvenna-1.0.2.0") + " 1.0.2.0");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::string buildSite = StartSite(
        session, "plain", {"--builds", builds, "--fault", "/builds/orvenna-1.0.2.0=short"});
    std::vector<std::string> answers = {"--version-answer-for",
                                        "1.0.0.9=" + buildSite + "/builds/orvenna-1.0.1.0"};
    if (offerACutShortBuild) {
        answers.insert(answers.end(), {"--version-answer-for",
                                       "1.0.1.0=" + buildSite + "/builds/orvenna-1.0.2.0"});
    }
    const std::string site = StartSite(session, "plain", answers);

    const std::string installed = Installed(session);
    const std::string programFolder = platform::FolderOf(installed);
    ASSERT_TRUE(platform::MakeFolderWithParents(programFolder, 0755));
    const auto buildBytes = static_cast<std::uint64_t>(*platform::FileSizeOf(build));
    SmallDisk disk(programFolder, 4 * buildBytes);
    Program& setup = session.Launch(INSTALL_PROBE, {ORVENNA_EXE});
    ASSERT_EQ(setup.WaitExit(), 0);
    disk.LeaveFree(buildBytes / 2);

    Login first = StartLauncher(session, site, installed);
    ASSERT_NE(first.splash, 0u);
    ASSERT_EQ(first.program->WaitExit(90s), 0) << first.program->Stderr();
    const std::string log = programFolder + "/res/update.log";
    const std::string carriedOnLine = "-d " + installed;
    const auto carriedOn = ProcessesMatching(session, std::regex("^" + carriedOnLine + "$"));
    ASSERT_EQ(carriedOn.size(), 1u) << testing::PrintToString(UpdateLogMessages(log));
    EXPECT_EQ(VersionNoteOf(installed), "1.0.0.9");

    // The carried-on launcher asks with its own version, and keeps its own file.
    const std::string own = session.DataHome() + "/cache/pxqvtmp.exe";
    const std::vector<std::string> noUpdate = {
        site + "/getClientVersion.php?p=plexo&g=qv&v=1.0.1.0", "Http QueryInfoStatusCode:200",
        "Server response check version msg:0", "Finish Update.", kSeparator};
    Login login = LoginWindowsOf(session, *first.program, carriedOn.front());
    ASSERT_NE(login.popup, 0u);
    login_steps::SignIn(session, login, "orvenna");
    const auto messages = UpdateLogMessages(log);
    if (offerACutShortBuild) {
        const auto at = std::find(messages.begin(), messages.end(),
                                  "ExcuUpdate,URL=" + buildSite + "/builds/orvenna-1.0.2.0");
        EXPECT_NE(at, messages.end()) << testing::PrintToString(messages);
        // The partial build lies beside the running one, never at a path that is started.
        const auto partial = platform::FileSizeOf(session.DataHome() + "/cache/pxqvtmp2.exe");
        ASSERT_TRUE(partial);
        EXPECT_LT(*partial, static_cast<std::int64_t>(buildBytes));
    } else {
        EXPECT_TRUE(EndsWith(messages, noUpdate)) << testing::PrintToString(messages);
    }
    EXPECT_NE(SiteGetVersions(site).find("\"v\": \"1.0.1.0\""), std::string::npos);
    EXPECT_EQ(VersionNoteOf(own), "1.0.1.0");
    EXPECT_TRUE(platform::IsSameFile(own, "/proc/" + std::to_string(carriedOn.front()) + "/exe"));

    // The game host attaches and the page draws, from the launcher's own verified build.
    EXPECT_TRUE(first.program->WaitForLine(std::regex("game host attached"), 60s))
        << first.program->Stderr();
    const auto hosts = ProcessesMatching(session, std::regex(" -frameWnd="));
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(ExecutableOf(hosts.front()), own);
    const auto window = session.FindWindow(
        {.name = "^Orvenna登录器$", .pid = carriedOn.front(), .viewableOnly = true}, 30s);
    ASSERT_TRUE(window);
    const gui_rig::Rect area = *session.Geometry(*window);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return session.TakeScreenshot()
                .Pixel(area.x + 600, area.y + 40)
                .Near(gui_rig::Rgba{0x1e, 0x17, 0x12}, 8);
        },
        30s));

    // Another server: the installed program starts as a fresh launcher and shows the login.
    session.Click({area.x + area.width - 512 + art::kServers.normal.width / 2,
                   area.y + 3 + art::kServers.normal.height / 2});
    const auto question = session.FindWindow({.name = "^选服$", .viewableOnly = true}, 10s);
    ASSERT_TRUE(question);
    const gui_rig::Rect box = *session.Geometry(*question);
    session.Click({box.x + 32 + art::kMessageOk.normal.width / 2,
                   box.y + art::kMessageBox.height - 55 + art::kMessageOk.normal.height / 2});
    pid_t fresh = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (const auto& process : session.Processes()) {
                if (process.argv == std::vector<std::string>{installed}) {
                    fresh = process.pid;
                }
            }
            return fresh != 0;
        },
        30s));
    ASSERT_NE(fresh, 0);
    EXPECT_NE(LoginWindowsOf(session, *first.program, fresh).splash, 0u);
}

TEST(UpdateTest, AnInstalledLauncherIsReplacedByASignedNewerBuildThatFindsNoUpdate) {
    GuiSession session;
    const std::string site = OfferSignedBuild(session);
    const std::string installed = Installed(session);
    const std::string log = session.DataHome() + "/plexo/qv/res/update.log";
    ASSERT_EQ(VersionNoteOf(installed), "1.0.0.9");

    Login login = StartLauncher(session, site, installed);
    ASSERT_NE(login.splash, 0u);
    // The first loaded login page checks, downloads, verifies and hands off; the old launcher
    // then ends with 0.
    EXPECT_EQ(login.program->WaitExit(90s), 0) << login.program->Stderr();
    ASSERT_TRUE(WaitUntil(
        [&] {
            return EndsWith(UpdateLogMessages(log),
                            {"Update success.Current Version:1.0.1.0", kSeparator});
        },
        30s))
        << testing::PrintToString(UpdateLogMessages(log));
    const auto messages = UpdateLogMessages(log);
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages[messages.size() - 3].rfind("Finish download,current file md5=", 0), 0u);
    EXPECT_EQ(VersionNoteOf(installed), "1.0.1.0");

    // The new build runs as an ordinary launcher: its splash shows, and its own check, with
    // its own version, finds no update.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return EndsWith(UpdateLogMessages(log),
                            {site + "/getClientVersion.php?p=plexo&g=qv&v=1.0.1.0",
                             "Http QueryInfoStatusCode:200", "Server response check version msg:0",
                             "Finish Update.", kSeparator});
        },
        60s))
        << testing::PrintToString(UpdateLogMessages(log));
    pid_t relaunched = 0;
    for (const auto& process : session.Processes()) {
        if (process.argv == std::vector<std::string>{installed}) {
            relaunched = process.pid;
        }
    }
    ASSERT_NE(relaunched, 0);
    EXPECT_TRUE(session.FindWindow(
        {.name = "^Orvenna登录器$", .pid = relaunched, .viewableOnly = true}, 30s));
}

TEST(UpdateTest, TheLoginPopupShowsTheDownloadsProgressWhileItWaits) {
    GuiSession session;
    // The build's server sends half of it, then nothing for a while.
    const std::string site = OfferSignedBuild(
        session, {"--fault", "/builds/orvenna-1.0.1.0=stall,after=body,seconds=8"});
    Login login = StartLauncher(session, site, Installed(session));
    ASSERT_NE(login.popup, 0u);

    // Under the loading notice a bar fills to the received half: gold up to the middle, the
    // dim track after it. The windows paint while the launcher waits for the rest.
    const gui_rig::Rgba kGold{0xD8, 0xB0, 0x68};
    const auto barAt = [&](double share) {
        const auto popup = *session.Geometry(login.popup);
        return gui_rig::Point{popup.x + 118 + static_cast<int>(182 * share), popup.y + 241};
    };
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto shot = session.TakeScreenshot();
            return shot.Pixel(barAt(0.25)).Near(kGold, 8) && shot.Pixel(barAt(0.45)).Near(kGold, 8);
        },
        30s));
    const auto shot = session.TakeScreenshot("half-downloaded");
    EXPECT_FALSE(shot.Pixel(barAt(0.75)).Near(kGold, 8));
    // The launcher still waits for the rest of the build.
    EXPECT_TRUE(login.program->IsRunning());

    // Then the rest arrives and the hand-off goes ahead.
    EXPECT_EQ(login.program->WaitExit(60s), 0) << login.program->Stderr();
    EXPECT_TRUE(WaitUntil([&] { return VersionNoteOf(Installed(session)) == "1.0.1.0"; }, 30s));
}

TEST(UpdateTest, ALauncherCarryingOnAfterAFailedCopyChecksAsItselfPlaysAndStartsALauncher) {
    CarryOnAfterAFailedCopy(/*offerACutShortBuild=*/false);
}

TEST(UpdateTest, ACutShortDownloadOfACarriedOnLauncherIsNeverStarted) {
    CarryOnAfterAFailedCopy(/*offerACutShortBuild=*/true);
}

}  // namespace
