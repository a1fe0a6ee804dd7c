// The program on a 200 % desktop: its windows twice as large in device pixels, their pictures
// the 2x ones, pixel for pixel where a magnified 1x picture would be blurred, and a desktop
// that says 200 % only through Xft.dpi taken at its word.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gui/LoginSteps.h"
#include "gui/rig/GuiSession.h"
#include "platform/Resources.h"
#include "res/Artwork.h"
#include "ui/CairoHandles.h"
#include "ui/PngImage.h"

using gui_rig::GuiSession;
using gui_rig::Point;
using gui_rig::Program;
using gui_rig::Rect;
using gui_rig::Rgba;
using gui_rig::Screenshot;
using gui_rig::WaitUntil;
using gui_rig::WindowId;
using login_steps::Login;
using namespace std::chrono_literals;

namespace {

const std::string kLauncherTitle = "^Orvenna登录器$";
// The game page's header, right below the strip.
const Rgba kPageHeader{0x1e, 0x17, 0x12};

// One picture of a skin, at its place in window pixels.
struct Layer {
    art::Picture picture;
    int x = 0;
    int y = 0;
};

// A part of a window's skin as the program must compose it, width x height window pixels
// drawn at scale device pixels per pixel: the pictures of that scale, one over the other.
class Skin {
public:
    Skin(int width, int height, int scale, std::initializer_list<Layer> layers)
        : m_surface(
              cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale)) {
        cairo_surface_set_device_scale(m_surface.get(), scale, scale);
        ui::CairoPtr cr(cairo_create(m_surface.get()));
        for (const Layer& layer : layers) {
            // Decoded here, not picked by the program's own code: what it must have picked.
            const std::string type = scale == 1 ? "PNG" : "PNG@" + std::to_string(scale);
            const auto bytes = platform::LoadResourceBytes(type, layer.picture.id);
            if (!bytes) {
                ADD_FAILURE() << "no " << type << " " << layer.picture.id;
                continue;
            }
            const ui::CairoSurfacePtr image = DecodePng(bytes->Data(), bytes->Size());
            cairo_surface_set_device_scale(image.get(), scale, scale);
            cairo_set_source_surface(cr.get(), image.get(), layer.x, layer.y);
            cairo_paint(cr.get());
        }
        cairo_surface_flush(m_surface.get());
    }

    // The device pixel at (x, y), as an opaque colour on the screen shows it.
    Rgba At(int x, int y) const {
        const unsigned char* row = cairo_image_surface_get_data(m_surface.get()) +
                                   y * cairo_image_surface_get_stride(m_surface.get());
        const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
        return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                static_cast<std::uint8_t>(p), 255};
    }

private:
    ui::CairoSurfacePtr m_surface;
};

// How many device pixels of area (in skin's device pixels) the screen shows otherwise than
// skin, the skin's (0, 0) lying at origin on the screen; the first one in where.
int CountDifferent(const Screenshot& shot, Point origin, const Skin& skin, const Rect& area,
                   std::string& where) {
    int different = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            const Rgba seen = shot.Pixel(origin.x + x, origin.y + y);
            if (!seen.Near(skin.At(x, y), 3)) {
                if (different++ == 0) {
                    std::ostringstream text;
                    text << x << "," << y << ": " << seen << " for " << skin.At(x, y);
                    where = text.str();
                }
            }
        }
    }
    return different;
}

// How many device pixels of the popup's see-through strip (from x = 417, below its buttons)
// the screen shows otherwise than splash, the splash picture of scale.
int SplashThroughTheStrip(const Screenshot& shot, const Rect& splashWindow, const Rect& popup,
                          int scale, const Skin& splash, std::string& where) {
    const Rect strip{popup.x - splashWindow.x + scale * 417, popup.y - splashWindow.y + scale * 80,
                     scale * 40, scale * 300};
    return CountDifferent(shot, {splashWindow.x, splashWindow.y}, splash, strip, where);
}

// The environment a process started with.
std::vector<std::string> EnvironmentOf(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::vector<std::string> variables;
    for (std::string variable; std::getline(file, variable, '\0');) {
        variables.push_back(variable);
    }
    return variables;
}

pid_t GameHostPid(GuiSession& session) {
    for (const auto& process : session.Processes()) {
        if (process.argv.size() == 1 && process.argv[0].find(" -frameWnd=") != std::string::npos) {
            return process.pid;
        }
    }
    return 0;
}

// Signs in on a splash found at scale and waits for the launcher window with its game page
// below the strip; the window's area on the screen.
Rect SignInAndPlay(GuiSession& session, const Login& login, int scale) {
    login_steps::SignIn(session, login, "orvenna");
    Program& program = *login.program;
    EXPECT_TRUE(program.WaitForLine(std::regex("game host fit"), 60s)) << program.Stderr();
    const auto window = session.FindWindow({.name = kLauncherTitle, .viewableOnly = true});
    EXPECT_TRUE(window);
    Rect area;
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto geometry = session.Geometry(window.value_or(0));
            if (!geometry || geometry->width < session.Width() / 2) {
                return false;  // the splash's size, or not yet maximised
            }
            area = *geometry;
            return session.TakeScreenshot()
                .Pixel(area.x + area.width / 2, area.y + 40 * scale)
                .Near(kPageHeader, 8);
        },
        30s));
    return area;
}

// Whether the strip is its middle tile's 2x picture, 60 device pixels high, with the game
// page from the 61st row on; why not in why.
bool StripIsSixtyPixelsHigh(const Screenshot& shot, const Rect& window, std::string& why) {
    const Skin tile(1, 30, 2, {{art::kCaptionMiddle}});
    const int x = window.x + window.width / 2;
    std::ostringstream text;
    for (int y = 0; y < 60; ++y) {
        if (!shot.Pixel(x, window.y + y).Near(tile.At(0, y), 3)) {
            text << "row " << y << ": " << shot.Pixel(x, window.y + y) << " for " << tile.At(0, y);
            why = text.str();
            return false;
        }
    }
    if (!shot.Pixel(x, window.y + 60).Near(kPageHeader, 8)) {
        text << "row 60: " << shot.Pixel(x, window.y + 60) << ", not the page";
        why = text.str();
        return false;
    }
    return true;
}

// Whether the launcher window is laid out at scale across its whole area: the strip its
// middle tile's picture of scale, 30 pixels high in window pixels, its right end with the
// close button at the window's right edge, and the game page from the strip down to the
// window's bottom right corner; why not in why.
bool LauncherLaidOutAt(const Screenshot& shot, const Rect& window, int scale, std::string& why) {
    const int strip = 30 * scale;
    const Skin tile(1, 30, scale, {{art::kCaptionMiddle}});
    const int middle = window.x + window.width / 2;
    std::ostringstream text;
    for (int y = 0; y < strip; ++y) {
        if (!shot.Pixel(middle, window.y + y).Near(tile.At(0, y), 3)) {
            text << "strip row " << y << ": " << shot.Pixel(middle, window.y + y) << " for "
                 << tile.At(0, y);
            why = text.str();
            return false;
        }
    }
    const Skin rightEnd(art::kCaptionRight.width, art::kCaptionRight.height, scale,
                        {{art::kCaptionRight}, {art::kWindowClose.normal, 65, 3}});
    const Point rightEndAt{window.x + window.width - scale * art::kCaptionRight.width, window.y};
    if (CountDifferent(shot, rightEndAt, rightEnd, {scale * 65, scale * 3, scale * 28, scale * 26},
                       why) != 0) {
        why = "close button at " + why;
        return false;
    }
    const Rgba kPageBody{0x12, 0x0d, 0x0a};
    const Point headerPoints[] = {{middle, window.y + strip},
                                  {window.x + window.width - 3, window.y + strip + 3}};
    for (const Point& at : headerPoints) {
        if (!shot.Pixel(at.x, at.y).Near(kPageHeader, 8)) {
            text << "page header at " << at.x << "," << at.y << ": " << shot.Pixel(at.x, at.y);
            why = text.str();
            return false;
        }
    }
    const Point bottomRight{window.x + window.width - 3, window.y + window.height - 3};
    if (!shot.Pixel(bottomRight.x, bottomRight.y).Near(kPageBody, 8)) {
        text << "page body at the bottom right: " << shot.Pixel(bottomRight.x, bottomRight.y);
        why = text.str();
        return false;
    }
    return true;
}

// Whether the game page is laid out at scale over the whole of window (full screen, no
// strip): its header 36 pixels high in window pixels, its links at the window's right end, and
// its body below the header and down to the bottom right corner; why not in why.
bool PageFillsWindowAt(const Screenshot& shot, const Rect& window, int scale, std::string& why) {
    const Rgba kLink{0xcb, 0xae, 0x5b};
    const Rgba kPageBody{0x12, 0x0d, 0x0a};
    const int right = window.x + window.width - 3;
    std::ostringstream text;
    for (int y = 0; y < 34 * scale; ++y) {
        if (!shot.Pixel(right, window.y + y).Near(kPageHeader, 8)) {
            text << "header row " << y << " at the right end: " << shot.Pixel(right, window.y + y);
            why = text.str();
            return false;
        }
    }
    for (int y = 38 * scale; y < 44 * scale; ++y) {
        if (!shot.Pixel(right, window.y + y).Near(kPageBody, 8)) {
            text << "below the header, row " << y
                 << " at the right end: " << shot.Pixel(right, window.y + y);
            why = text.str();
            return false;
        }
    }
    bool link = false;
    for (int y = 0; y < 36 * scale && !link; ++y) {
        for (int x = window.width - 100 * scale; x < window.width - 14 * scale && !link; ++x) {
            link = shot.Pixel(window.x + x, window.y + y).Near(kLink, 24);
        }
    }
    if (!link) {
        why = "no link in the header's right end";
        return false;
    }
    const int bottom = window.y + window.height - 3;
    if (!shot.Pixel(right, bottom).Near(kPageBody, 8)) {
        text << "page body at the bottom right: " << shot.Pixel(right, bottom);
        why = text.str();
        return false;
    }
    return true;
}

TEST(HiDpiTest, AtTwoHundredPercentTheSplashStripAndQuestionShowTheirTwiceSizedPictures) {
    GuiSession session({.screenScale = 2});
    const std::string site = login_steps::StartSite(session);
    const Login login =
        login_steps::StartLauncher(session, site, ORVENNA_EXE, {"1"}, {{"GDK_SCALE", "2"}}, 2);
    ASSERT_NE(login.splash, 0u);
    ASSERT_NE(login.popup, 0u);
    // The popup stands at its place over the splash, counted in device pixels.
    EXPECT_TRUE(WaitUntil([&] {
        return login_steps::PopupOffset(session, login) == Point{2 * 562, 2 * 117};
    }));
    session.MoveMouse({10, session.Height() - 10});  // no button under the pointer

    // The popup's close button: its 2x picture over the 2x background, device pixel for
    // device pixel (its clear corners left out: they are the window's shape). Through the
    // popup's see-through strip the splash shows: the popup's shape, worked out from its 2x
    // picture, is in window pixels.
    ASSERT_TRUE(login_steps::WaitForPageShown(*login.program));
    {
        constexpr art::Picture kClose = art::kPopupClose.normal;
        const Skin close2x(kClose.width, kClose.height, 2, {{kClose}});
        const Skin splash2x(art::kSplash.width, art::kSplash.height, 2, {{art::kSplash}});
        std::string where;
        EXPECT_TRUE(WaitUntil([&] {
            const Rect popup = *session.Geometry(login.popup);
            const Rect splash = *session.Geometry(login.splash);
            const Screenshot shot = session.TakeScreenshot("popup");
            const Point button{popup.x + 2 * (art::kLoginPopup.width - 30), popup.y + 2 * 39};
            return CountDifferent(shot, button, close2x,
                                  {6, 6, 2 * kClose.width - 12, 2 * kClose.height - 12},
                                  where) == 0 &&
                   SplashThroughTheStrip(shot, splash, popup, 2, splash2x, where) == 0;
        })) << "first at "
            << where;
    }

    const Rect window = SignInAndPlay(session, login, 2);
    const int width = window.width / 2;  // in window pixels
    // The strip's right end with the restore and close buttons (a column of strip between
    // them), as the program composes it at 1x and at 2x.
    const Point rightEnd{window.x + 2 * (width - art::kCaptionRight.width), window.y};
    const Skin once(art::kCaptionRight.width, art::kCaptionRight.height, 1,
                    {{art::kCaptionRight},
                     {art::kWindowRestore.normal, 36, 3},
                     {art::kWindowClose.normal, 65, 3}});
    const Skin twice(art::kCaptionRight.width, art::kCaptionRight.height, 2,
                     {{art::kCaptionRight},
                      {art::kWindowRestore.normal, 36, 3},
                      {art::kWindowClose.normal, 65, 3}});
    // The strip is 60 device pixels high and the close button its 2x picture over the
    // strip's.
    std::string where;
    std::optional<Screenshot> shot;
    EXPECT_TRUE(WaitUntil([&] {
        shot.emplace(session.TakeScreenshot("strip"));
        return StripIsSixtyPixelsHigh(*shot, window, where) &&
               CountDifferent(*shot, rightEnd, twice, {2 * 65, 2 * 3, 2 * 28, 2 * 26}, where) == 0;
    })) << where;
    ASSERT_TRUE(shot);
    // Across the edges in the buttons' middle row, each 1x pixel shows as two device pixels of
    // its own colour: the restore button's border, the strip, the close button's border. A
    // magnified 1x picture blends each with its neighbour.
    for (const int deviceRow : {32, 33}) {
        for (int x = 60; x < 70; ++x) {
            for (int half = 0; half < 2; ++half) {
                const Rgba seen = shot->Pixel(rightEnd.x + 2 * x + half, rightEnd.y + deviceRow);
                EXPECT_TRUE(seen.Near(once.At(x, 16), 12))
                    << "window pixel " << x << " (device " << 2 * x + half << ", row " << deviceRow
                    << "): " << seen << " for the 1x " << once.At(x, 16);
            }
        }
    }

    // The question box: twice as large, its OK button the 2x picture over its 2x background.
    session.Click({rightEnd.x + 2 * 65 + 28, rightEnd.y + 2 * 3 + 26});
    const auto question = session.FindWindow({.name = "^关闭提示$", .viewableOnly = true});
    ASSERT_TRUE(question);
    EXPECT_TRUE(WaitUntil([&] {
        const auto box = session.Geometry(*question);
        return box && box->width == 2 * art::kMessageBox.width &&
               box->height == 2 * art::kMessageBox.height;
    }));
    session.MoveMouse({10, session.Height() - 10});
    const Rect box = *session.Geometry(*question);
    constexpr art::Picture kOk = art::kMessageOk.normal;
    const int okTop = art::kMessageBox.height - 55;
    const Skin question2x(art::kMessageBox.width, art::kMessageBox.height, 2,
                          {{art::kMessageBox}, {kOk, 32, okTop}});
    EXPECT_TRUE(WaitUntil([&] {
        return CountDifferent(session.TakeScreenshot(), {box.x, box.y}, question2x,
                              {2 * 32, 2 * okTop, 2 * kOk.width, 2 * kOk.height}, where) == 0;
    })) << "first at "
        << where;
    // Cancel, at its place in window pixels: the box goes, the launcher stays.
    session.Click({box.x + 2 * (120 + kOk.width / 2), box.y + 2 * (okTop + kOk.height / 2)});
    EXPECT_TRUE(WaitUntil(
        [&] { return session.FindWindows({.name = "^关闭提示$", .viewableOnly = true}).empty(); }));
    EXPECT_TRUE(login.program->IsRunning());
}

// Only the X resource Xft.dpi says 200 % (no GDK_SCALE, no XSETTINGS daemon): the program
// draws at 200 % all the same, and tells its game host so, with the fonts' resolution halved
// since GTK already takes it from Xft.dpi.
TEST(HiDpiTest, AnXftDpiOf192AloneGivesTwoHundredPercent) {
    GuiSession session({.screenScale = 2});
    const std::string resources = session.WorkDir() + "/Xresources";
    std::ofstream(resources) << "Xft.dpi:\t192\n";
    const auto merged = session.RunTool({"xrdb", "-nocpp", "-merge", resources});
    ASSERT_EQ(merged.exitCode, 0) << merged.errors;
    const std::string site = login_steps::StartSite(session);
    const Login login = login_steps::StartLauncher(session, site, ORVENNA_EXE, {"1"}, {}, 2);
    ASSERT_NE(login.splash, 0u) << "a splash twice its size";
    ASSERT_NE(login.popup, 0u);

    const Rect window = SignInAndPlay(session, login, 2);
    std::string why;
    EXPECT_TRUE(WaitUntil([&] {
        return StripIsSixtyPixelsHigh(session.TakeScreenshot("strip"), window, why);
    })) << why;
    const pid_t host = GameHostPid(session);
    ASSERT_NE(host, 0);
    const auto environment = EnvironmentOf(host);
    EXPECT_NE(std::find(environment.begin(), environment.end(), "GDK_SCALE=2"), environment.end());
    EXPECT_NE(std::find(environment.begin(), environment.end(), "GDK_DPI_SCALE=0.5"),
              environment.end());
}

// The desktop's scale changes while the program runs (its XSETTINGS daemon says so, as a
// desktop's settings panel makes it): the login's windows take the pictures of the new scale,
// their shapes included, and those of the old one when it comes back.
TEST(HiDpiTest, AChangeOfTheDesktopsScaleBringsThePicturesOfTheNewScale) {
    GuiSession session({.screenScale = 2});
    Program& daemon = session.Launch(XSETTINGS_PROBE, {"1"});
    ASSERT_TRUE(daemon.WaitForLine(std::regex("scale 1"))) << daemon.Stderr();
    const std::string site = login_steps::StartSite(session);
    const Login login = login_steps::StartLauncher(session, site, ORVENNA_EXE, {"1"}, {}, 1);
    ASSERT_NE(login.splash, 0u) << "a splash of its 1x size";
    ASSERT_TRUE(login_steps::WaitForPageShown(*login.program));
    session.MoveMouse({10, session.Height() - 10});

    constexpr art::Picture kClose = art::kPopupClose.normal;
    for (const int scale : {2, 1}) {
        SCOPED_TRACE("to scale " + std::to_string(scale));
        daemon.Signal(SIGUSR1);
        ASSERT_TRUE(daemon.WaitForLine(std::regex("scale " + std::to_string(scale))))
            << daemon.Stderr();
        EXPECT_TRUE(WaitUntil([&] {
            const auto splash = session.Geometry(login.splash);
            const auto popup = session.Geometry(login.popup);
            return splash && popup && splash->width == scale * art::kSplash.width &&
                   popup->width == scale * art::kLoginPopup.width;
        }));
        // The popup's close button is the picture of the scale, its see-through strip shows
        // the splash.
        const Skin close(kClose.width, kClose.height, scale, {{kClose}});
        const Skin splashSkin(art::kSplash.width, art::kSplash.height, scale, {{art::kSplash}});
        std::string where;
        EXPECT_TRUE(WaitUntil([&] {
            const Rect popup = *session.Geometry(login.popup);
            const Rect splash = *session.Geometry(login.splash);
            const Screenshot shot = session.TakeScreenshot();
            const Point button{popup.x + scale * (art::kLoginPopup.width - 30),
                               popup.y + scale * 39};
            return CountDifferent(shot, button, close,
                                  {3 * scale, 3 * scale, scale * (kClose.width - 6),
                                   scale * (kClose.height - 6)},
                                  where) == 0 &&
                   SplashThroughTheStrip(shot, splash, popup, scale, splashSkin, where) == 0;
        })) << "first at "
            << where;
    }

    // Signed in at 1x, the maximised launcher window follows the scale both ways: it keeps
    // covering the work area, and its strip and page are laid out across it in the window
    // pixels of the new scale.
    const Rect first = SignInAndPlay(session, login, 1);
    ASSERT_EQ(first, session.WorkArea());
    session.MoveMouse({10, session.Height() - 10});
    const auto launcher = session.FindWindow({.name = kLauncherTitle, .viewableOnly = true});
    ASSERT_TRUE(launcher);
    for (const int scale : {2, 1}) {
        SCOPED_TRACE("signed in, to scale " + std::to_string(scale));
        daemon.Signal(SIGUSR1);
        ASSERT_TRUE(daemon.WaitForLine(std::regex("scale " + std::to_string(scale))))
            << daemon.Stderr();
        std::string why;
        EXPECT_TRUE(WaitUntil([&] {
            const auto window = session.Geometry(*launcher);
            if (!window || *window != session.WorkArea()) {
                why = "the window does not cover the work area";
                return false;
            }
            return LauncherLaidOutAt(session.TakeScreenshot(), *window, scale, why);
        })) << why;
    }

    // In full screen (the strip left out) the window stays in full screen through both
    // changes, covering the screen with the page laid out across it.
    // Without a panel the maximised window already covers the screen, so only the window's
    // state tells that F11 was taken. The click on the page settles the keyboard focus first,
    // as a player's would: a key pressed while the window manager is still handing the focus
    // over goes to the window under the pointer.
    const auto inFullScreen = [&] {
        const auto states = session.AtomProperty(*launcher, "_NET_WM_STATE");
        return states && std::find(states->begin(), states->end(), "_NET_WM_STATE_FULLSCREEN") !=
                             states->end();
    };
    ASSERT_TRUE(session.ActivateWindow(*launcher));
    session.Click({session.Width() / 2, session.Height() / 2});
    ASSERT_TRUE(session.WaitForActiveWindow(*launcher));
    session.Key("F11");
    const Rect screen{0, 0, session.Width(), session.Height()};
    ASSERT_TRUE(WaitUntil([&] { return inFullScreen() && session.Geometry(*launcher) == screen; }));
    for (const int scale : {2, 1}) {
        SCOPED_TRACE("full screen, to scale " + std::to_string(scale));
        daemon.Signal(SIGUSR1);
        ASSERT_TRUE(daemon.WaitForLine(std::regex("scale " + std::to_string(scale))))
            << daemon.Stderr();
        std::string why;
        EXPECT_TRUE(WaitUntil([&] {
            if (session.Geometry(*launcher) != screen) {
                why = "the window does not cover the screen";
                return false;
            }
            if (!inFullScreen()) {
                why = "the window left full screen";
                return false;
            }
            return PageFillsWindowAt(session.TakeScreenshot(), screen, scale, why);
        })) << why;
    }
}

}  // namespace
