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
using namespace std::chrono_literals;

namespace {

const std::string kSeparator = "=====================";

// The update log's messages, oldest first: UTF-16LE records, each "<time> : \tUpdateModule\t<text>".
std::vector<std::string> LogMessages(const std::string& path) {
    const auto text = RunCommand("iconv -f UTF-16LE -t UTF-8 " + ShellQuote(path) + " 2>/dev/null");
    std::vector<std::string> messages;
    std::string::size_type at = 0;
    while (at < text.output.size()) {
        auto end = text.output.find("\r\n", at);
        if (end == std::string::npos) {
            end = text.output.size();
        }
        const std::string line = text.output.substr(at, end - at);
        const auto tag = line.find("\tUpdateModule\t");
        messages.push_back(tag == std::string::npos ? line : line.substr(tag + 14));
        at = end + 2;
    }
    return messages;
}

bool EndsWith(const std::vector<std::string>& messages, const std::vector<std::string>& tail) {
    return messages.size() >= tail.size() &&
           std::equal(tail.rbegin(), tail.rend(), messages.rbegin());
}

std::string VersionNoteOf(const std::string& path) {
    const auto out = RunCommand("readelf -n " + ShellQuote(path) + " 2>/dev/null");
    const auto at = out.output.find("\"version\":\"");
    if (at == std::string::npos) {
        return {};
    }
    return out.output.substr(at + 11, out.output.find('"', at + 11) - at - 11);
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
            return EndsWith(LogMessages(log), {"Update success.Current Version:1.0.1.0", kSeparator});
        },
        30s))
        << testing::PrintToString(LogMessages(log));
    const auto messages = LogMessages(log);
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages[messages.size() - 3].rfind("Finish download,current file md5=", 0), 0u);
    EXPECT_EQ(VersionNoteOf(installed), "1.0.1.0");

    // The new build runs as an ordinary launcher: its splash shows, and its own check, with
    // its own version, finds no update.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return EndsWith(LogMessages(log),
                            {site + "/getClientVersion.php?p=plexo&g=qv&v=1.0.1.0",
                             "Http QueryInfoStatusCode:200", "Server response check version msg:0",
                             "Finish Update.", kSeparator});
        },
        60s))
        << testing::PrintToString(LogMessages(log));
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
