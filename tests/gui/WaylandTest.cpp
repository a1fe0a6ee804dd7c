// The launcher on a Wayland desktop: weston with XWayland, driven through the compositor as a
// player's keyboard and mouse would.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "gui/LoginSteps.h"
#include "gui/rig/GuiSession.h"
#include "gui/rig/ShortcutsPortal.h"
#include "support/TestSupport.h"

using gui_rig::GuiSession;
using gui_rig::Rect;
using gui_rig::WaitUntil;
using login_steps::Login;
using namespace std::chrono_literals;

namespace {

const std::string kTitle = "^Orvenna登录器$";
const gui_rig::Rgba kPageHeader{0x1e, 0x17, 0x12};  // the game page's header bar

struct Playing {
    gui_rig::Program* program = nullptr;
    gui_rig::WindowId window = 0;
};

// Starts the launcher, signs in through the compositor as a player would, and waits until the
// launcher window shows the game page.
Playing SignInAndPlay(GuiSession& session) {
    const std::string site = login_steps::StartSite(session);
    // The program is told of a Wayland session only: its windows on XWayland's display show
    // that it chose X11 itself.
    Login login = login_steps::StartLauncher(session, site);
    EXPECT_NE(login.popup, 0u);
    EXPECT_TRUE(login_steps::WaitForPageShown(*login.program)) << login.program->Stderr();
    if (login.popup == 0 || login.splash == 0) {
        return {};
    }

    // weston places an X11 dialog where it likes, and the splash's see-through parts take
    // clicks there: the popup is clicked where the splash is not, which raises it and gives it
    // the focus.
    const Rect popup = *session.Geometry(login.popup);
    const Rect splash = *session.Geometry(login.splash);
    std::optional<gui_rig::Point> free;
    for (int y = popup.y + 20; y < popup.y + popup.height && !free; y += 20) {
        for (int x = popup.x + 20; x < popup.x + popup.width - 60 && !free; x += 20) {
            const bool onSplash = x >= splash.x && x < splash.x + splash.width && y >= splash.y &&
                                  y < splash.y + splash.height;
            if (!onSplash) {
                free = gui_rig::Point{x, y};
            }
        }
    }
    EXPECT_TRUE(free) << "the splash covers the whole popup";
    if (!free) {
        return {};
    }
    session.Click(*free);
    EXPECT_TRUE(session.WaitForFocus(login.popup));
    // The page puts no caret anywhere itself here: the account field is clicked too.
    session.Click({popup.x + 238, popup.y + 126});
    std::this_thread::sleep_for(500ms);
    session.TypeText("demo");
    session.Key("Tab");
    session.TypeText("orvenna");
    session.Key("Return");
    gui_rig::Program& program = *login.program;
    EXPECT_TRUE(program.WaitForLine(std::regex("game host attached"), 60s)) << program.Stderr();
    EXPECT_TRUE(program.WaitForLine(std::regex("game host fit"), 30s)) << program.Stderr();

    // The launcher window holds the game page, embedded from the second process.
    Playing playing{&program, 0};
    EXPECT_TRUE(WaitUntil([&] {
        for (auto w : session.FindWindows({.name = kTitle, .viewableOnly = true})) {
            const auto area = session.Geometry(w);
            if (area && area->width > 1000) {
                playing.window = w;
            }
        }
        return playing.window != 0;
    }));
    if (playing.window == 0) {
        return playing;
    }
    const Rect area = *session.Geometry(playing.window);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return session.TakeScreenshot().Pixel(area.x + 600, area.y + 40).Near(kPageHeader, 8);
        },
        30s));
    return playing;
}

TEST(WaylandTest, TheLauncherComesUpThroughXWaylandSignsInAndHidesWithTheBossKey) {
    GuiSession session({.wayland = true});
    const Playing playing = SignInAndPlay(session);
    ASSERT_NE(playing.window, 0u);
    gui_rig::Program& program = *playing.program;
    // No desktop portal on this desktop (not even a session bus): the key grab it is.
    EXPECT_TRUE(
        program.FindLine(std::regex("hotkey screentoggle: key grab \\(a Wayland session, "
                                    "but no session bus")))
        << program.Stderr();

    // Global keys reach the program while one of its X11 windows has the focus. weston has
    // no tray, and no key would reach a hidden window: the boss key asks for a minimise
    // instead of hiding, which weston's X11 window manager leaves on the screen.
    ASSERT_TRUE(session.WaitForFocus(playing.window));
    session.Key("F10");
    ASSERT_TRUE(program.WaitForLine(std::regex("no tray shows the icon"), 10s))
        << "the boss key did not reach the program\n"
        << program.Stderr();
    EXPECT_FALSE(WaitUntil([&] { return !session.IsViewable(playing.window); }, 2s))
        << "withdrawn, with no way back on this desktop";
    EXPECT_TRUE(program.IsRunning());
}

// Whether the launcher asked the window manager for message_type on window since mark, as a
// watch of the root window's substructure (xev) printed it: a minimise is WM_CHANGE_STATE,
// showing the window in front _NET_ACTIVE_WINDOW.
bool AskedWindowManager(gui_rig::Program& watch, gui_rig::WindowId window,
                        const std::string& messageType, gui_rig::OutputMark mark) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(window));
    const std::regex asked("ClientMessage event, serial [0-9]+, synthetic YES, window " +
                           std::string(id) + ",\n +message_type 0x[0-9a-f]+ \\(" + messageType +
                           "\\)");
    const std::string seen = watch.Stdout().substr(mark.stdoutBytes);
    return std::regex_search(seen, asked);
}

TEST(WaylandTest, ADesktopPortalBindsTheBossKeyWhichHidesAndShowsWhileAnotherProgramHasTheFocus) {
    GuiSession session({.wayland = true});
    gui_rig::StartSessionBus(session);
    gui_rig::ShortcutsPortal portal(session);
    // weston leaves a minimised X11 window on the screen: what the launcher asks of the window
    // manager is watched instead.
    gui_rig::Program& watch = session.Launch("xev", {"-root", "-event", "substructure"});
    const std::string res = session.DataHome() + "/plexo/qv/res";
    testing_support::RunCommand("mkdir -p " + testing_support::ShellQuote(res));
    testing_support::WriteFile(res + "/systemset.ini", "[Setting]\r\nscreentoggle=Ctrl+Alt+Z\r\n");
    const Playing playing = SignInAndPlay(session);
    ASSERT_NE(playing.window, 0u);
    gui_rig::Program& program = *playing.program;
    ASSERT_NE(watch.Stdout().find("MapNotify event"), std::string::npos) << "the watch is blind";

    // The settings' key, offered to the desktop in its own form.
    const auto bound = portal.WaitFor("bind\t");
    ASSERT_TRUE(bound) << program.Stderr();
    // A confirmation the desktop shows belongs to the launcher window.
    char parent[32];
    std::snprintf(parent, sizeof parent, "x11:%lx", static_cast<unsigned long>(playing.window));
    EXPECT_EQ(*bound, "bind\tscreentoggle\t老板键：隐藏/显示 Orvenna登录器\tCTRL+ALT+z\t" +
                          std::string(parent));
    ASSERT_TRUE(program.WaitForLine(std::regex("hotkey screentoggle: the desktop portal's global "
                                               "shortcut CTRL\\+ALT\\+z \\(a Wayland session"),
                                    10s))
        << program.Stderr();

    // A Wayland program has the keyboard: what is typed reaches it, and none of XWayland's
    // windows has the focus, so no key grab could see a key now.
    gui_rig::Program& other = session.Launch("weston-eventdemo", {"--log-key", "--title=other"});
    ASSERT_TRUE(WaitUntil(
        [&] {
            session.Key("x");
            return other.FindLine(std::regex("unicode: 120")).has_value();
        },
        30s, 500ms))
        << other.Stdout() << other.Stderr();
    EXPECT_FALSE(session.X().KeyboardFocus().has_value());

    // The desktop's press hides the window: without a tray, a minimise.
    auto mark = watch.Mark();
    ASSERT_TRUE(portal.Activate());
    EXPECT_TRUE(WaitUntil(
        [&] { return AskedWindowManager(watch, playing.window, "WM_CHANGE_STATE", mark); }, 10s))
        << watch.Stdout().substr(mark.stdoutBytes) << program.Stderr();
    EXPECT_FALSE(AskedWindowManager(watch, playing.window, "_NET_ACTIVE_WINDOW", mark));
    // The next brings it back, in front.
    mark = watch.Mark();
    ASSERT_TRUE(portal.Activate());
    EXPECT_TRUE(WaitUntil(
        [&] { return AskedWindowManager(watch, playing.window, "_NET_ACTIVE_WINDOW", mark); }, 10s))
        << watch.Stdout().substr(mark.stdoutBytes) << program.Stderr();
    EXPECT_FALSE(AskedWindowManager(watch, playing.window, "WM_CHANGE_STATE", mark));
    EXPECT_TRUE(program.IsRunning());
}

}  // namespace
