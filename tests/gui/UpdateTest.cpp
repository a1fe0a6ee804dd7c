// The self-update of an installed launcher, from the login page's first load to the new build
// running: the real program against the local publisher site.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/LoginSteps.h"
#include "gui/rig/GuiSession.h"
#include "platform/FileSystem.h"
#include "support/TestSupport.h"

using gui_rig::GuiSession;
using gui_rig::Program;
using gui_rig::WaitUntil;
using login_steps::Login;
using login_steps::StartLauncher;
using login_steps::StartSite;
using testing_support::RunCommand;
using testing_support::ShellQuote;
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

}  // namespace
