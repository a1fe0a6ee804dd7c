// The launcher on a Wayland desktop: weston with XWayland, driven through the compositor as a
// player's keyboard and mouse would.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <thread>

#include "gui/LoginSteps.h"
#include "gui/rig/GuiSession.h"

using gui_rig::GuiSession;
using gui_rig::Rect;
using gui_rig::WaitUntil;
using login_steps::Login;
using namespace std::chrono_literals;

namespace {

const std::string kTitle = "^Orvenna登录器$";
const gui_rig::Rgba kPageHeader{0x1e, 0x17, 0x12};  // the game page's header bar

TEST(WaylandTest, TheLauncherComesUpThroughXWaylandSignsInAndHidesWithTheBossKey) {
    GuiSession session({.wayland = true});
    const std::string site = login_steps::StartSite(session);
    // The program is told of a Wayland session only: its windows on XWayland's display show
    // that it chose X11 itself.
    Login login = login_steps::StartLauncher(session, site);
    ASSERT_NE(login.popup, 0u);
    ASSERT_TRUE(login_steps::WaitForPageShown(*login.program)) << login.program->Stderr();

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
    ASSERT_TRUE(free) << "the splash covers the whole popup";
    session.Click(*free);
    ASSERT_TRUE(session.WaitForFocus(login.popup));
    // The page puts no caret anywhere itself here: the account field is clicked too.
    session.Click({popup.x + 238, popup.y + 126});
    std::this_thread::sleep_for(500ms);
    session.TypeText("demo");
    session.Key("Tab");
    session.TypeText("orvenna");
    session.Key("Return");
    gui_rig::Program& program = *login.program;
    ASSERT_TRUE(program.WaitForLine(std::regex("game host attached"), 60s)) << program.Stderr();
    ASSERT_TRUE(program.WaitForLine(std::regex("game host fit"), 30s)) << program.Stderr();

    // The launcher window holds the game page, embedded from the second process.
    std::optional<gui_rig::WindowId> window;
    ASSERT_TRUE(WaitUntil([&] {
        for (auto w : session.FindWindows({.name = kTitle, .viewableOnly = true})) {
            const auto area = session.Geometry(w);
            if (area && area->width > 1000) {
                window = w;
            }
        }
        return window.has_value();
    }));
    const Rect area = *session.Geometry(*window);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return session.TakeScreenshot().Pixel(area.x + 600, area.y + 40).Near(kPageHeader, 8);
        },
        30s));

    // Global keys reach the program while one of its X11 windows has the focus. weston has
    // no tray, and no key would reach a hidden window: the boss key asks for a minimise
    // instead of hiding, which weston's X11 window manager leaves on the screen.
    ASSERT_TRUE(session.WaitForFocus(*window));
    session.Key("F10");
    ASSERT_TRUE(program.WaitForLine(std::regex("no tray shows the icon"), 10s))
        << "the boss key did not reach the program\n"
        << program.Stderr();
    EXPECT_FALSE(WaitUntil([&] { return !session.IsViewable(*window); }, 2s))
        << "withdrawn, with no way back on this desktop";
    EXPECT_TRUE(program.IsRunning());
}

}  // namespace
