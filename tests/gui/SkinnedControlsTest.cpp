// The message box and the image buttons on a real X server with a window manager.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <thread>

#include "gui/rig/GuiSession.h"
#include "res/Artwork.h"
#include "ui/ColorMatrix.h"
#include "ui/PngImage.h"

using gui_rig::GuiSession;
using gui_rig::Point;
using gui_rig::Program;
using gui_rig::Rect;
using gui_rig::Rgba;
using gui_rig::WaitUntil;
using namespace std::chrono_literals;

namespace {

// The OK button's hover picture also serves as its pressed picture; the hover test expects it
// brightened while the pointer rests and as drawn while the button is held.
constexpr art::Picture kBoxLook = art::kMessageBox;
constexpr art::Picture kOkLook = art::kMessageOk.normal;
constexpr art::Picture kOkLit = art::kMessageOk.hover;  // hover and pressed
constexpr art::Picture kCancelLook = art::kMessageCancel.normal;
// Inside the box: the middle of the OK and Cancel buttons.
constexpr Point kOkCentre{32 + kOkLook.width / 2, 96 + kOkLook.height / 2};
// (32, 96) and (120, 96) are the top-left corners of OK and Cancel inside the box; the look and
// hover tests add the same offsets when they sample the pictures, so all of them must change
// together.
constexpr Point kCancelCentre{120 + kCancelLook.width / 2, 96 + kCancelLook.height / 2};

// The straight colour of a resource picture's pixel (pictures are premultiplied in memory).
Rgba ResourcePixel(int id, int x, int y) {
    // Loads the picture afresh on every call, so callers that sample many pixels pay one PNG load
    // per pixel.
    auto image = LoadPngResource(id);
    // A non-fatal expectation: a missing picture or an out-of-range point is reported, and an
    // empty colour is returned so the test can go on.
    EXPECT_TRUE(image && image->Width() > x && image->Height() > y) << "PNG " << id;
    if (!image || image->Width() <= x || image->Height() <= y) {
        return {};
    }
    cairo_surface_t* surface = image->Surface();
    // Pending drawing must be flushed before the surface's memory is read directly.
    cairo_surface_flush(surface);
    const auto* row =
        cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    // Reads the pixel as one native 32-bit word with alpha in the top byte and red, green and blue
    // below it, as in cairo's ARGB32 layout.
    const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
    const unsigned a = p >> 24;
    auto straight = [a](unsigned c) {
        // Un-premultiplies with rounding: a = 128 and a stored channel of 64 give (64 * 255 + 64)
        // / 128 = 128. A fully transparent pixel yields 0 rather than dividing by zero, and min
        // caps a channel that is above its alpha.
        return static_cast<std::uint8_t>(a == 0 ? 0 : std::min(255u, (c * 255 + a / 2) / a));
    };
    return {straight((p >> 16) & 0xFF), straight((p >> 8) & 0xFF), straight(p & 0xFF),
            static_cast<std::uint8_t>(a)};
}

// A point of a picture where it is fully opaque, so the screen shows exactly its colour.
Point OpaquePoint(int id) {
    auto image = LoadPngResource(id);
    // Scans from the middle row downwards and skips two columns at each side, returning the first
    // pixel with alpha 255, where blending over the box cannot change the colour on screen.
    for (int y = image->Height() / 2; y < image->Height(); ++y) {
        for (int x = 2; x < image->Width() - 2; ++x) {
            if (ResourcePixel(id, x, y).a == 255) {
                return {x, y};
            }
        }
    }
    // Records a non-fatal failure and falls back to the picture's origin.
    ADD_FAILURE() << "PNG " << id << " has no opaque pixel";
    return {0, 0};
}

// The program is owned by the session; area is the client window's geometry, and it stays empty
// when no window was found.
struct MessageBoxRun {
    Program* program = nullptr;
    Rect area;
};

MessageBoxRun StartMessageBox(GuiSession& session, const std::vector<std::string>& args = {
                                                       "卸载", "您是否确认卸载《Orvenna》？"}) {
    std::vector<std::string> argv = {"msgbox"};
    argv.insert(argv.end(), args.begin(), args.end());
    Program& program = session.Launch(UI_PROBE, argv);
    // With no arguments the box shows its default caption, so that caption is the window name to
    // look for.
    const std::string title = args.empty() ? "温馨提示" : args.front();
    // The anchored name selects exactly this box, and viewableOnly waits for it to be mapped.
    const auto window = session.FindWindow({.name = "^" + title + "$", .viewableOnly = true});
    EXPECT_TRUE(window) << program.Stderr();
    MessageBoxRun run{&program, {}};
    if (window) {
        // Activation makes the key cases reach the box.
        EXPECT_TRUE(session.ActivateWindow(*window));
        // An empty rectangle makes the callers' size assertions fail instead of dereferencing a
        // missing geometry.
        run.area = session.Geometry(*window).value_or(Rect{});
    }
    return run;
}

// Waits until the box's background shows at its bottom-left corner: a window can map
// before it has painted.
bool WaitForPaint(GuiSession& session, const Rect& box) {
    // (4, 140) is a background point with nothing drawn over it; a tolerance of 2 per channel
    // allows for rounding between picture and screen.
    const Point corner{4, 140};
    const Rgba expected = ResourcePixel(kBoxLook.id, corner.x, corner.y);
    return WaitUntil(
        [&] {
            return session.TakeScreenshot()
                .Pixel(box.x + corner.x, box.y + corner.y)
                .Near(expected, 2);
        },
        10s);
}

int ResultOf(Program& program) {
    const auto line =
        program.WaitForLine(std::regex("^result=[0-9]+$"), 20s, gui_rig::Stream::Stdout);
    EXPECT_TRUE(line) << program.Stderr();
    EXPECT_EQ(program.WaitExit(), 0);
    // substr(7) skips "result=", so "result=2" gives 2; -1 stands for no result line within 20 s.
    // The probe must also exit with status 0.
    return line ? std::stoi(line->substr(7)) : -1;
}

TEST(MessageBoxTest, EveryWayOutGivesItsResult) {
    GuiSession session;
    const struct {
        const char* what;
        Point offset;  // a click inside the box, or none for a key
        const char* key;
        int result;
    } cases[] = {
        {"OK button", kOkCentre, nullptr, 1},
        {"Cancel button", kCancelCentre, nullptr, 2},
        {"close glyph", {210 + 4, 10 + 4}, nullptr, 2},
        {"Escape", {}, "Escape", 2},
        {"Enter", {}, "Return", 1},
        {"the window manager's close", {}, "alt+F4", 2},
    };
    // Each case starts a fresh box in the same session: OK and Enter expect 1, every other way out
    // expects 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBoxRun box = StartMessageBox(session);
        // The size checks come first because the click offsets are only right on a box of the
        // picture's size. An ASSERT inside the loop ends the whole test.
        ASSERT_EQ(box.area.width, kBoxLook.width);
        ASSERT_EQ(box.area.height, kBoxLook.height);
        if (c.key != nullptr) {
            session.Key(c.key);
        } else {
            session.Click({box.area.x + c.offset.x, box.area.y + c.offset.y});
        }
        EXPECT_EQ(ResultOf(*box.program), c.result);
    }
}

TEST(MessageBoxTest, LooksAsDrawnAndSitsCaptionlessInTheMiddle) {
    GuiSession session;
    MessageBoxRun box = StartMessageBox(session);
    const auto window = session.FindWindow({.name = "^卸载$"});
    ASSERT_TRUE(window);
    // Equal frame and client geometry means the window manager added no frame.
    EXPECT_EQ(session.FrameGeometry(*window), session.Geometry(*window)) << "no decorations";
    // Checks that the box's centre is within 2 pixels of (640, 400), the point this test takes as
    // the middle of the screen.
    EXPECT_NEAR(box.area.x + box.area.width / 2, 640, 2);
    EXPECT_NEAR(box.area.y + box.area.height / 2, 400, 2);

    // The box may map before it paints, so the screenshot waits for the background.
    ASSERT_TRUE(WaitForPaint(session, box.area));
    const auto shot = session.TakeScreenshot("message-box");
    // the background picture, where nothing is drawn over it
    const Point corner{4, 140};
    EXPECT_TRUE(shot.Pixel(box.area.x + corner.x, box.area.y + corner.y)
                    .Near(ResourcePixel(kBoxLook.id, corner.x, corner.y), 2));
    // the caption and message lines in their colour, inside their rectangles
    const Rgba text{0xDA, 0xC2, 0x9D};
    // Counts the pixels of a box-relative rectangle within 40 per channel of the text colour; more
    // than 20 shows that text was drawn there, while anti-aliasing keeps the match loose.
    auto inked = [&](const Rect& r) {
        int count = 0;
        for (int y = r.y; y < r.y + r.height; ++y) {
            for (int x = r.x; x < r.x + r.width; ++x) {
                count += shot.Pixel(box.area.x + x, box.area.y + y).Near(text, 40) ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_GT(inked({65, 15, 100, 25}), 20) << "caption";
    EXPECT_GT(inked({28, 50, 170, 30}), 20) << "message";
    // the OK and Cancel pictures in their places
    const Point ok = OpaquePoint(kOkLook.id);
    // A button picture's opaque point, shifted by the button's corner, must show the picture's own
    // colour.
    EXPECT_TRUE(shot.Pixel(box.area.x + 32 + ok.x, box.area.y + 96 + ok.y)
                    .Near(ResourcePixel(kOkLook.id, ok.x, ok.y), 2));
    const Point cancel = OpaquePoint(kCancelLook.id);
    EXPECT_TRUE(shot.Pixel(box.area.x + 120 + cancel.x, box.area.y + 96 + cancel.y)
                    .Near(ResourcePixel(kCancelLook.id, cancel.x, cancel.y), 2));
    // Escape still giving 2 shows that the box is responsive after being painted.
    session.Key("Escape");
    EXPECT_EQ(ResultOf(*box.program), 2);
}

TEST(MessageBoxTest, WithoutAMessageShowsTheDefaultCaption) {
    GuiSession session;
    // An empty argument list makes the box fall back to its default caption, so the caption
    // rectangle must still hold ink.
    MessageBoxRun box = StartMessageBox(session, {});
    ASSERT_EQ(box.area.width, kBoxLook.width);
    ASSERT_TRUE(WaitForPaint(session, box.area));
    const auto shot = session.TakeScreenshot();
    int inked = 0;
    for (int y = 15; y < 40; ++y) {
        for (int x = 65; x < 165; ++x) {
            inked +=
                shot.Pixel(box.area.x + x, box.area.y + y).Near({0xDA, 0xC2, 0x9D}, 40) ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 20);
    session.Key("Escape");
    EXPECT_EQ(ResultOf(*box.program), 2);
}

TEST(MessageBoxTest, DragsFromTheBackgroundButNotFromAButton) {
    GuiSession session;
    MessageBoxRun box = StartMessageBox(session);
    const auto window = session.FindWindow({.name = "^卸载$"});
    ASSERT_TRUE(window);
    // The drag starts on the background at (10, 140) and moves by (150, 90), so the window must
    // move by exactly that much.
    session.Drag({box.area.x + 10, box.area.y + 140},
                 {box.area.x + 10 + 150, box.area.y + 140 + 90});
    // Waits for any horizontal move before comparing the exact position, since the window manager
    // applies it asynchronously.
    ASSERT_TRUE(WaitUntil([&] { return session.Geometry(*window)->x != box.area.x; }));
    const Rect moved = *session.Geometry(*window);
    EXPECT_EQ(moved.x, box.area.x + 150);
    EXPECT_EQ(moved.y, box.area.y + 90);

    // a press on OK that is dragged away moves nothing and clicks nothing
    session.Drag({moved.x + kOkCentre.x, moved.y + kOkCentre.y},
                 {moved.x + kOkCentre.x - 200, moved.y + kOkCentre.y - 150});
    // An absence of movement has no event to wait for, so a fixed pause gives any move time to
    // happen.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(*session.Geometry(*window), moved);
    EXPECT_TRUE(box.program->IsRunning()) << "releasing off the button is no click";
    session.Key("Escape");
    EXPECT_EQ(ResultOf(*box.program), 2);
}

TEST(MessageBoxTest, ButtonsShowHoverAndPressedPictures) {
    GuiSession session;
    MessageBoxRun box = StartMessageBox(session);
    const Point ok = OpaquePoint(kOkLit.id);
    const Point onOk{box.area.x + 32 + ok.x, box.area.y + 96 + ok.y};
    // The pointer is parked at the box's top-left corner, away from both buttons, so OK shows its
    // normal picture.
    session.MoveMouse({box.area.x + 5, box.area.y + 5});
    ASSERT_TRUE(WaitForPaint(session, box.area));
    EXPECT_TRUE(WaitUntil(
        [&] {
            return session.TakeScreenshot().Pixel(onOk).Near(ResourcePixel(kOkLook.id, ok.x, ok.y),
                                                             2);
        },
        5s))
        << "normal";

    // hover: the hover picture, every channel times 1.05 plus 0.05
    session.MoveMouse(onOk);
    const Rgba plain = ResourcePixel(kOkLit.id, ok.x, ok.y);
    // The expected colour comes from the same BrightenPixel the controls use, applied to the
    // straight colour of the hover picture.
    const Rgba8 bright = BrightenPixel({plain.r, plain.g, plain.b, plain.a});
    const Rgba expected{bright.r, bright.g, bright.b};
    EXPECT_TRUE(
        WaitUntil([&] { return session.TakeScreenshot().Pixel(onOk).Near(expected, 2); }, 5s))
        << session.TakeScreenshot().Pixel(onOk) << " expected " << expected;

    // pressed: the pressed picture (the hover one, as it is) while the button is held
    session.MouseDown(onOk);
    // While the button is held the screen shows the hover picture unbrightened.
    EXPECT_TRUE(WaitUntil([&] { return session.TakeScreenshot().Pixel(onOk).Near(plain, 2); }, 5s));
    // Releasing on the button is a click, so the box returns 1.
    session.MouseUp(onOk);
    EXPECT_EQ(ResultOf(*box.program), 1);
}

TEST(TouchButtonTest, ClicksDoubleClicksAndTooltips) {
    GuiSession session;
    Program& probe = session.Launch(UI_PROBE, {"buttons"});
    const auto window = session.FindWindow({.name = "^ui_probe buttons$", .viewableOnly = true});
    ASSERT_TRUE(window) << probe.Stderr();
    const Rect strip = *session.Geometry(*window);
    ASSERT_EQ(strip.width, 700);
    // Buttons sit at fixed offsets from the right edge of the 700-pixel strip, 3 pixels below its
    // top: close at 28 from the right has its centre at strip.x + 672 + half its width.
    auto centreOf = [&](int offsetFromRight, const art::ButtonFamily& button) {
        return Point{strip.x + 700 - offsetFromRight + button.normal.width / 2,
                     strip.y + 3 + button.normal.height / 2};
    };

    session.Click(centreOf(28, art::kWindowClose));
    EXPECT_TRUE(probe.WaitForLine(std::regex("^clicked 1001$"), 10s, gui_rig::Stream::Stdout));
    // Mark records how much output has been seen, so later checks read only what follows.
    const auto mark = probe.Mark();
    session.DoubleClick(centreOf(448, art::kRefresh));
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string out = probe.Stdout().substr(mark.stdoutBytes);
            // Exact equality means a double click yields exactly two plain clicks and nothing
            // else.
            return out == "clicked 1021\nclicked 1021\n";
        },
        10s))
        << probe.Stdout();

    // a button without a tooltip text shows none, however long the pointer rests
    const auto beforeRest = probe.Mark();
    session.MoveMouse(centreOf(57, art::kWindowRestore));
    // Three seconds is longer than the two-second rest that shows a tooltip.
    std::this_thread::sleep_for(3s);
    EXPECT_FALSE(probe.FindLine(std::regex("tooltip shown"), gui_rig::Stream::Stderr, beforeRest));

    // one with a text shows it only after the pointer has rested (about two seconds)
    const auto beforeTip = probe.Mark();
    session.MoveMouse(centreOf(512, art::kServers));
    // After 800 ms the rest is too short, so no tooltip may have appeared yet.
    std::this_thread::sleep_for(800ms);
    EXPECT_FALSE(probe.FindLine(std::regex("tooltip shown"), gui_rig::Stream::Stderr, beforeTip));
    EXPECT_TRUE(probe.WaitForLine(std::regex("tooltip shown: 选择新的服务器$"), 10s,
                                  gui_rig::Stream::Stderr, beforeTip));
    // The tooltip is a window of its own, named by its text.
    EXPECT_TRUE(session.FindWindow({.name = "^选择新的服务器$", .viewableOnly = true}, 5s));
    // and takes it away when the pointer leaves
    session.MoveMouse({strip.x + 20, strip.y + 200});
    EXPECT_TRUE(WaitUntil(
        [&] {
            return session.FindWindows({.name = "^选择新的服务器$", .viewableOnly = true}).empty();
        },
        5s));
}

}  // namespace
