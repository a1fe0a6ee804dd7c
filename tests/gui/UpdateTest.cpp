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

TEST(UpdateTest, AnInstalledLauncherIsReplacedByASignedNewerBuildThatFindsNoUpdate) {
    GuiSession session;
    // A signed 1.0.1.0 of this build, offered to 1.0.0.9 only.
    const std::string builds = session.WorkDir() + "/builds";
    const std::string build = builds + "/orvenna-1.0.1.0";
    ASSERT_TRUE(platform::MakeFolderWithParents(builds, 0755));
    const auto made = RunCommand(ShellQuote(STAMP_TOOL) + " " + ShellQuote(ORVENNA_EXE) + " " +
                                 ShellQuote(build) + " 1.0.1.0 && minisign -S -s " +
                                 ShellQuote(DEMO_SECRET_KEY) + " -m " + ShellQuote(build) +
                                 " </dev/null 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::string buildSite = StartSite(session, "plain", {"--builds", builds});
    const std::string site = StartSite(
        session, "plain",
        {"--version-answer-for", "1.0.0.9=" + buildSite + "/builds/orvenna-1.0.1.0"});

    Program& setup = session.Launch(INSTALL_PROBE, {ORVENNA_EXE});
    ASSERT_EQ(setup.WaitExit(), 0);
    const std::string installed = session.DataHome() + "/plexo/qv/orvenna";
    const std::string log = session.DataHome() + "/plexo/qv/res/update.log";
    ASSERT_EQ(VersionNoteOf(installed), "1.0.0.9");

    Login login = StartLauncher(session, site, installed);
    ASSERT_NE(login.splash, 0u);
    // The first loaded login page checks, downloads, verifies and hands off; the old launcher
    // then ends with 0.
    EXPECT_EQ(login.program->WaitExit(90s), 0) << login.program->Stderr();
    ASSERT_TRUE(WaitUntil(
        [&] {
            return EndsWith(UpdateLogMessages(log), {"Update success.Current Version:1.0.1.0", kSeparator});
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
    EXPECT_TRUE(session.FindWindow({.name = "^Orvenna登录器$", .pid = relaunched, .viewableOnly = true}, 30s));
}

}  // namespace
