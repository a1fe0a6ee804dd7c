// From start to the game address: the real program against the local publisher site.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "gui/LoginSteps.h"
#include "gui/rig/GuiSession.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

using gui_rig::GuiSession;
using gui_rig::Point;
using gui_rig::Program;
using gui_rig::Rect;
using gui_rig::WaitUntil;
using gui_rig::WindowId;
using login_steps::Login;
using login_steps::PopupOffset;
using login_steps::SignIn;
using login_steps::StartLauncher;
using login_steps::StartSite;
using login_steps::WaitForPageShown;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

TEST(LoginTest, FirstStartInstallsAndShowsSplashWithPopup) {
    GuiSession session;
    const std::string site = StartSite(session);
    Login login = StartLauncher(session, site);
    ASSERT_NE(login.splash, 0u);
    // The popup follows the splash's every move; the window manager may still be placing the
    // splash when both are first seen.
    EXPECT_TRUE(WaitUntil([&] {
        return PopupOffset(session, login) == Point{562, 117};
    })) << PopupOffset(session, login).x
        << "," << PopupOffset(session, login).y;
    const Rect splash = *session.Geometry(login.splash);
    EXPECT_NEAR(splash.x + splash.width / 2, 640, 2) << "centred";
    EXPECT_EQ(session.FrameGeometry(login.splash), session.Geometry(login.splash))
        << "no decorations";

    // the first-run setup ran before the splash showed
    const std::string data = session.DataHome();
    const std::string settings = testing_support::ReadFile(data + "/plexo/qv/res/systemset.ini");
    EXPECT_NE(settings.find("start=1001\r\n"), std::string::npos) << settings;
    EXPECT_TRUE(fs::is_regular_file(data + "/plexo/qv/orvenna"));
    for (const std::string& entry : {session.DesktopDir() + "/Valdoro《Orvenna》.desktop",
                                     data + "/applications/Valdoro/Orvenna/Orvenna.desktop",
                                     data + "/applications/Valdoro/Orvenna/卸载-Orvenna.desktop"}) {
        const auto check = testing_support::RunCommand(
            "desktop-file-validate " + testing_support::ShellQuote(entry) + " 2>&1");
        EXPECT_EQ(check.exitCode, 0) << entry << ": " << check.output;
    }
    // the page shows once it has loaded, and the update check hook ran once
    ASSERT_TRUE(WaitForPageShown(*login.program));
    std::this_thread::sleep_for(1s);
    const std::string err = login.program->Stderr();
    const std::regex updateCheck("first document complete: update check");
    EXPECT_EQ(std::distance(std::sregex_iterator(err.begin(), err.end(), updateCheck),
                            std::sregex_iterator()),
              1);
}

TEST(LoginTest, CloseQuestionCancelKeepsEverythingAndOkEndsWithZero) {
    GuiSession session;
    Login login = StartLauncher(session, StartSite(session));
    ASSERT_NE(login.splash, 0u);
    // once the page is up the popup has taken the keyboard; the question is the splash's
    ASSERT_TRUE(WaitForPageShown(*login.program));
    ASSERT_TRUE(session.ActivateWindow(login.splash));
    // Enter and Escape do nothing to the splash
    session.Key("Return Escape");
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(login.program->IsRunning());
    EXPECT_TRUE(session.FindWindows({.name = "^关闭提示$"}).empty());
    EXPECT_TRUE(session.IsViewable(login.splash));
    session.Key("alt+F4");
    auto question = session.FindWindow({.name = "^关闭提示$", .viewableOnly = true});
    ASSERT_TRUE(question);
    Rect box = *session.Geometry(*question);
    session.Click({box.x + 120 + 39, box.y + 96 + 12});  // Cancel
    ASSERT_TRUE(WaitUntil(
        [&] { return session.FindWindows({.name = "^关闭提示$", .viewableOnly = true}).empty(); }));
    EXPECT_TRUE(login.program->IsRunning());
    EXPECT_TRUE(session.IsViewable(login.splash));
    EXPECT_TRUE(session.IsViewable(login.popup));
    EXPECT_EQ(PopupOffset(session, login), (Point{562, 117}));

    // the popup's own close asks the same, and OK ends the program at once with 0
    ASSERT_TRUE(session.ActivateWindow(login.popup));
    session.Key("alt+F4");
    question = session.FindWindow({.name = "^关闭提示$", .viewableOnly = true});
    ASSERT_TRUE(question);
    box = *session.Geometry(*question);
    session.Click({box.x + 32 + 39, box.y + 96 + 12});  // OK
    EXPECT_EQ(login.program->WaitExit(), 0);
    EXPECT_FALSE(login.program->FindLine(std::regex("game address:"))) << "no game address";
}

TEST(LoginTest, DraggingTheSplashCarriesThePopup) {
    GuiSession session;
    Login login = StartLauncher(session, StartSite(session));
    ASSERT_NE(login.splash, 0u);
    const Rect before = *session.Geometry(login.splash);
    // a point on the splash's artwork, left of the popup; the window stays clear of the
    // screen's edges, where the window manager would make it stick
    session.Drag({before.x + 300, before.y + 300}, {before.x + 300 + 60, before.y + 300 + 40});
    ASSERT_TRUE(WaitUntil([&] { return session.Geometry(login.splash)->x == before.x + 60; }));
    EXPECT_EQ(session.Geometry(login.splash)->y, before.y + 40);
    EXPECT_TRUE(WaitUntil([&] {
        return PopupOffset(session, login) == Point{562, 117};
    })) << PopupOffset(session, login).x
        << "," << PopupOffset(session, login).y;
}

// The launcher took the game address; the debug output shows it without its query, which
// holds the sign-in token.
void ExpectHandedOver(Program& program) {
    EXPECT_TRUE(program.WaitForLine(
        std::regex("game address: http://127\\.0\\.0\\.1:[0-9]+/game/play_gamecode\\.php…$"), 60s))
        << program.Stderr();
    EXPECT_EQ(program.Stderr().find("token="), std::string::npos) << program.Stderr();
    EXPECT_TRUE(program.IsRunning()) << "the launcher window follows";
}

TEST(LoginTest, SignInHandsTheGameAddressOver) {
    GuiSession session;
    Login login = StartLauncher(session, StartSite(session));
    ASSERT_NE(login.splash, 0u);
    SignIn(session, login, "orvenna");
    ExpectHandedOver(*login.program);
}

TEST(LoginTest, SignInWhoseHandOverHappensInAFrame) {
    GuiSession session;
    Login login = StartLauncher(session, StartSite(session, "frame"));
    ASSERT_NE(login.splash, 0u);
    SignIn(session, login, "orvenna");
    ExpectHandedOver(*login.program);
}

TEST(LoginTest, AReadOnlyDataFolderStillSignsIn) {
    SKIP_WITHOUT_SMALL_DISKS();
    GuiSession session;
    // An installation on a disk of its own, which then turns read-only: the setup, the
    // settings and the page's data cannot be written.
    testing_support::SmallDisk disk(session.DataHome(), 256 << 20);
    std::string environment;
    for (const std::string& variable : session.Environment()) {
        environment += testing_support::ShellQuote(variable) + " ";
    }
    const auto installed = testing_support::RunCommand(
        "env -i " + environment + testing_support::ShellQuote(INSTALL_PROBE) + " " +
        testing_support::ShellQuote(ORVENNA_EXE) + " 2>&1");
    ASSERT_EQ(installed.exitCode, 0) << installed.output;
    disk.SetReadOnly(true);
    const std::string listing = "find " + testing_support::ShellQuote(session.DataHome()) +
                                " -printf '%p %s %T@\\n' | sort";
    const std::string before = testing_support::RunCommand(listing).output;

    Login login = StartLauncher(session, StartSite(session));
    ASSERT_NE(login.splash, 0u);
    SignIn(session, login, "orvenna");
    ExpectHandedOver(*login.program);
    EXPECT_EQ(testing_support::RunCommand(listing).output, before);
}

TEST(LoginTest, AWrongPasswordHandsNothingOver) {
    GuiSession session;
    Login login = StartLauncher(session, StartSite(session));
    ASSERT_NE(login.splash, 0u);
    const auto mark = login.program->Mark();
    SignIn(session, login, "wrong");
    // the page answers in itself; the program stays at the login
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(login.program->IsRunning());
    EXPECT_FALSE(login.program->FindLine(std::regex("play_gamecode"), gui_rig::Stream::Both, mark));
    EXPECT_TRUE(session.IsViewable(login.popup));
}

TEST(LoginTest, ThePageGetsItsKeysButNotSpaceOrEscape) {
    GuiSession session;
    Login login = StartLauncher(session, StartSite(session));
    ASSERT_NE(login.splash, 0u);
    ASSERT_TRUE(WaitForPageShown(*login.program));
    ASSERT_TRUE(session.ActivateWindow(login.popup));
    std::this_thread::sleep_for(500ms);
    // Space and Escape never reach the page: "or venna" arrives as "orvenna", and Escape
    // closes nothing. Ctrl+A and Ctrl+X cut it from the account field, Ctrl+V pastes it as
    // the password; Tab moves, Enter submits.
    session.TypeText("or venna");
    session.Key("Escape");
    session.Key("ctrl+a ctrl+x");
    session.TypeText("demo");
    session.Key("Tab");
    session.Key("ctrl+v");
    session.Key("Return");
    ExpectHandedOver(*login.program);
}

TEST(LoginTest, ThePopupsButtonsMinimiseAndAsk) {
    GuiSession session;
    Login login = StartLauncher(session, StartSite(session));
    ASSERT_NE(login.splash, 0u);
    ASSERT_TRUE(WaitForPageShown(*login.program));
    const Rect popup = *session.Geometry(login.popup);
    // the close button asks; Cancel keeps the login
    session.Click({popup.x + 435 + 13, popup.y + 39 + 13});
    auto question = session.FindWindow({.name = "^关闭提示$", .viewableOnly = true});
    ASSERT_TRUE(question);
    const Rect box = *session.Geometry(*question);
    session.Click({box.x + 120 + 39, box.y + 96 + 12});
    ASSERT_TRUE(WaitUntil(
        [&] { return session.FindWindows({.name = "^关闭提示$", .viewableOnly = true}).empty(); }));
    EXPECT_TRUE(login.program->IsRunning());
    // the minimise button takes the splash down, and the popup with it
    session.Click({popup.x + 431 + 17, popup.y + 1 + 17});
    EXPECT_TRUE(WaitUntil([&] { return session.WmState(login.splash) == 3; }, 10s));
    EXPECT_TRUE(WaitUntil([&] { return !session.IsViewable(login.popup); }, 10s));
    EXPECT_TRUE(login.program->IsRunning());
}

TEST(LoginTest, ASecondStartDuringTheLoginBringsTheSplashBackAndEnds) {
    GuiSession session;
    const std::string site = StartSite(session);
    Login login = StartLauncher(session, site);
    ASSERT_NE(login.splash, 0u);
    ASSERT_TRUE(WaitForPageShown(*login.program));
    const Rect popup = *session.Geometry(login.popup);
    session.Click({popup.x + 431 + 17, popup.y + 1 + 17});  // minimise
    ASSERT_TRUE(WaitUntil([&] { return session.WmState(login.splash) == 3; }, 10s));

    Program& again = session.Launch(ORVENNA_EXE, {"1"}, {{"ORVENNA_PUBLISHER", site}});
    EXPECT_EQ(again.WaitExit(30s), 0) << again.Stderr();
    EXPECT_TRUE(WaitUntil([&] {
        return session.WmState(login.splash) == 1 && session.IsViewable(login.popup);
    })) << login.program->Stderr();
    EXPECT_TRUE(session.WaitForActiveWindow(login.popup));
    // The one login: the second start showed none of its own.
    EXPECT_FALSE(again.FindLine(std::regex("login page shown"))) << again.Stderr();
    EXPECT_EQ(session.FindWindows({.name = "^Orvenna登录器$", .viewableOnly = true}).size(), 2u);
    EXPECT_TRUE(login.program->IsRunning());
}

// The launcher keeps the splash object until its own initialisation ends: the login's windows
// must be gone from the screen as soon as the splash's run has ended, whichever way it ended.
TEST(LoginTest, TheLoginWindowsGoWhenTheSplashsRunEnds) {
    GuiSession session;
    const std::string site = StartSite(session);
    Login login = StartLauncher(session, site, LOGIN_PROBE, {});
    ASSERT_NE(login.splash, 0u);
    SignIn(session, login, "orvenna");
    ASSERT_TRUE(login.program->WaitForLine(std::regex("^ended 0 http://.*play_gamecode"), 60s))
        << login.program->Stderr();
    EXPECT_TRUE(WaitUntil([&] {
        return !session.IsViewable(login.popup) && !session.IsViewable(login.splash);
    })) << "the signed-in page would float over the launcher window";
    EXPECT_TRUE(login.program->IsRunning()) << "the splash object is still alive";

    // Quitting from the close question returns from the run as well (nothing ends the process
    // behind the windows' backs).
    Login second = StartLauncher(session, site, LOGIN_PROBE, {});
    ASSERT_NE(second.splash, 0u);
    ASSERT_TRUE(WaitForPageShown(*second.program));
    ASSERT_TRUE(session.ActivateWindow(second.splash));
    session.Key("alt+F4");
    const auto question = session.FindWindow({.name = "^关闭提示$", .viewableOnly = true});
    ASSERT_TRUE(question);
    const Rect box = *session.Geometry(*question);
    session.Click({box.x + 32 + 39, box.y + 96 + 12});  // OK
    ASSERT_TRUE(second.program->WaitForLine(std::regex("^ended 2 $"), 30s))
        << second.program->Stderr();
    EXPECT_TRUE(WaitUntil(
        [&] { return !session.IsViewable(second.popup) && !session.IsViewable(second.splash); }));
}

}  // namespace
