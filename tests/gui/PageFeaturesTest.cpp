// What browser games use beyond drawing, in the real game host against the local publisher
// site: the compatibility page's checks, pointer lock, copy and paste with the desktop, and
// desktop notifications. The pages report through the site's beacons.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "gui/HostFrame.h"
#include "gui/LoginSteps.h"
#include "gui/rig/GuiSession.h"
#include "support/TestSupport.h"

using gui_rig::GuiSession;
using gui_rig::Point;
using gui_rig::Program;
using gui_rig::Rgba;
using gui_rig::Stream;
using gui_rig::WaitUntil;
using host_frame::Frame;
using namespace std::chrono_literals;

namespace {

using login_steps::SiteGet;

// The features page's pad, where a click locks the pointer.
const Rgba kPad{0x2b, 0x21, 0x19};
// The button of the other site's page that asks for notifications.
const Rgba kAskButton{0x6b, 0x57, 0x31};

// The values of the site's beacons of one event, oldest first.
std::vector<std::string> Beacons(const std::string& site, const std::string& event) {
    const auto log = nlohmann::json::parse(SiteGet(site, "/__control/beacons"), nullptr, false);
    std::vector<std::string> values;
    if (!log.is_array()) {
        return values;
    }
    for (const auto& record : log) {
        if (record.value("event", "") == event && record["value"].is_string()) {
            values.push_back(record["value"].get<std::string>());
        }
    }
    return values;
}

// Waits until a beacon of event has come and returns the last one's value.
std::string WaitForBeacon(const std::string& site, const std::string& event,
                          std::size_t count = 1) {
    std::vector<std::string> values;
    WaitUntil([&] { return (values = Beacons(site, event)).size() >= count; }, 30s);
    return values.size() >= count ? values.back() : "(no beacon " + event + ")";
}

// The host, in a frame of the given size, showing address.
struct Hosted {
    Frame frame;
    Program* host = nullptr;
    Point At(int x, int y) const { return {frame.area.x + x, frame.area.y + y}; }
};

Hosted StartHostedPage(GuiSession& session, const std::string& address, int width = 500,
                       int height = 420) {
    Hosted hosted{host_frame::StartFrame(session)};
    EXPECT_NE(hosted.frame.socket, 0u);
    if (width != 500 || height != 420) {
        EXPECT_TRUE(host_frame::ResizeFrame(session, hosted.frame, width, height));
    }
    hosted.host = &host_frame::StartHost(session, hosted.frame, address);
    EXPECT_TRUE(host_frame::WaitForAttach(hosted.frame)) << hosted.host->Stderr();
    return hosted;
}

// The desktop's clipboard text, as a desktop program reads it.
std::string ClipboardText(GuiSession& session) {
    return session.RunTool({"xclip", "-selection", "clipboard", "-o"}, 10s).output;
}

TEST(PageFeaturesTest, TheCompatibilityPageFindsWhatGamesUseWorkingInTheHost) {
    GuiSession session;
    const std::string site = login_steps::StartSite(session);
    ASSERT_FALSE(site.empty());
    // The page's frame of another origin is the same site under the name localhost.
    Hosted hosted = StartHostedPage(session, site + "/compat", 1000, 700);

    const std::string report = WaitForBeacon(site, "compat");
    const auto rows = nlohmann::json::parse(report, nullptr, false);
    ASSERT_TRUE(rows.is_object()) << report;
    // Every row but the <audio> formats must work here; the formats depend on the decoders
    // the desktop has installed, checked below.
    for (const char* key :
         {"websocket", "pointer-lock", "clipboard", "local-storage", "indexeddb", "notifications",
          "notifications-elsewhere", "geolocation", "camera", "gamepad", "fullscreen", "web-audio",
          "webgl", "cookies", "visibility", "input-method"}) {
        ASSERT_TRUE(rows.contains(key)) << key << " missing from " << report;
        EXPECT_TRUE(rows[key].value("ok", false)) << key << ": " << rows[key].dump();
    }
    // The page of the game's own site has notifications allowed (the frame of the other site
    // not, its row above); the request for the position got an answer, and it refused.
    EXPECT_EQ(rows["notifications"].value("detail", ""), "granted");
    EXPECT_EQ(rows["geolocation"].value("detail", ""), "error 1");
    EXPECT_TRUE(hosted.host->FindLine(std::regex("page permission refused: geolocation")))
        << hosted.host->Stderr();
    EXPECT_NE(rows["webgl"].value("detail", ""), "");
    // The echo really went through the site's socket.
    EXPECT_NE(
        SiteGet(site, "/__control/requests").find("\"path\": \"/game/socket\", \"status\": 101"),
        std::string::npos);

    // An <audio> format plays where GStreamer has a decoder for it (any of those named).
    const struct {
        const char* key;
        std::vector<std::string> decoders;
    } formats[] = {{"audio-wav", {"wavparse"}},
                   {"audio-ogg-vorbis", {"vorbisdec"}},
                   {"audio-opus", {"opusdec"}},
                   {"audio-mp3", {"avdec_mp3", "mpg123audiodec"}},
                   {"audio-aac", {"avdec_aac", "faad", "fdkaacdec"}}};
    for (const auto& format : formats) {
        const bool decodable = std::any_of(
            format.decoders.begin(), format.decoders.end(), [](const std::string& decoder) {
                return testing_support::RunCommand("gst-inspect-1.0 --exists " + decoder)
                           .exitCode == 0;
            });
        const auto row = rows.value(format.key, nlohmann::json::object());
        EXPECT_EQ(row.value("ok", !decodable), decodable) << format.key << ": " << row.dump();
    }

    const gui_rig::Screenshot shot = session.TakeScreenshot("compatibility");
    // tools/docs-screenshots.sh keeps the page's picture for the documentation.
    if (const char* folder = std::getenv("ORVENNA_SCREENSHOT_DIR")) {
        const auto& area = hosted.frame.area;
        const auto crop = std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
                          std::to_string(area.x) + "+" + std::to_string(area.y);
        EXPECT_EQ(session
                      .RunTool({"convert", shot.Path(), "-crop", crop, "+repage",
                                std::string(folder) + "/compatibility.png"})
                      .exitCode,
                  0);
    }
}

TEST(PageFeaturesTest, AClickLocksThePointerRelativeMovesReachThePageAndEscapeReleasesIt) {
    GuiSession session;
    const std::string site = login_steps::StartSite(session);
    ASSERT_FALSE(site.empty());
    Hosted hosted = StartHostedPage(session, site + "/game/features.html", 960, 480);
    ASSERT_TRUE(WaitUntil(
        [&] { return session.TakeScreenshot().Pixel(hosted.At(300, 300)).Near(kPad, 8); }, 30s))
        << hosted.host->Stderr();

    session.Click(hosted.At(300, 200));
    EXPECT_EQ(WaitForBeacon(site, "pointer-lock"), "locked") << hosted.host->Stderr();
    // The host allowed it as the game's own site's request.
    EXPECT_TRUE(hosted.host->FindLine(std::regex("page permission allowed: pointer lock")))
        << hosted.host->Stderr();
    // Moves of the mouse as a whole, not to a place: what a game turns its view by.
    // One move, so that the page's one report after it holds all of it.
    session.RunTool({"xdotool", "mousemove_relative", "--", "40", "-30"});
    std::smatch moved;
    const std::string sum = WaitForBeacon(site, "pointer-moved");
    ASSERT_TRUE(std::regex_match(sum, moved, std::regex("(-?[0-9]+),(-?[0-9]+)"))) << sum;
    EXPECT_NEAR(std::stoi(moved[1]), 40, 4) << sum;
    EXPECT_NEAR(std::stoi(moved[2]), -30, 4) << sum;
    // That report was the only one: the lock itself moved nothing in the page.
    EXPECT_EQ(Beacons(site, "pointer-moved"), std::vector<std::string>{sum});

    session.Key("Escape");
    EXPECT_EQ(WaitForBeacon(site, "pointer-lock", 2), "released");
    // Released, the pointer is the desktop's again: it goes where it is moved.
    session.MoveMouse({20, 20});
    EXPECT_TRUE(WaitUntil([&] { return session.PointerPosition() == Point{20, 20}; }, 5s));
}

TEST(PageFeaturesTest, TextCopiedInThePageIsOnTheDesktopsClipboardAndTheDesktopsPastesIntoIt) {
    GuiSession session;
    const std::string site = login_steps::StartSite(session);
    ASSERT_FALSE(site.empty());
    Hosted hosted = StartHostedPage(session, site + "/game/features.html", 960, 480);
    ASSERT_TRUE(WaitUntil(
        [&] { return session.TakeScreenshot().Pixel(hosted.At(300, 300)).Near(kPad, 8); }, 30s))
        << hosted.host->Stderr();

    session.Click(hosted.At(700, 40));  // 复制邀请码
    EXPECT_EQ(WaitForBeacon(site, "copied"), "邀请码 QV-2718");
    EXPECT_TRUE(WaitUntil([&] { return ClipboardText(session) == "邀请码 QV-2718"; }, 10s))
        << ClipboardText(session);

    // Another program owns the clipboard now, with a text of its own.
    const std::string text = "桌面文本 paste-31";
    testing_support::WriteFile(session.WorkDir() + "/clip.txt", text);
    Program& owner = session.Launch(
        "xclip", {"-quiet", "-selection", "clipboard", "-i", session.WorkDir() + "/clip.txt"});
    ASSERT_TRUE(WaitUntil([&] { return ClipboardText(session) == text; }, 10s)) << owner.Stderr();
    session.Click(hosted.At(770, 95));  // the paste field
    session.Key("ctrl+v");
    EXPECT_EQ(WaitForBeacon(site, "pasted"), text);
}

TEST(PageFeaturesTest, TheGamesSiteShowsNotificationsOnTheDesktopAndAnotherSiteIsRefused) {
    GuiSession session;
    // A private session bus at the address the rig gives every program, and a notification
    // service on it that records what it is asked to show.
    const std::string bus = "unix:path=" + session.RuntimeDir() + "/bus";
    Program& daemon = session.Launch(
        "dbus-daemon", {"--session", "--nofork", "--print-address=1", "--address=" + bus});
    ASSERT_TRUE(daemon.WaitForLine(std::regex("^unix:path="), 20s, Stream::Stdout))
        << daemon.Stderr();
    Program& service = session.Launch("/usr/bin/python3", {"-u", NOTIFICATION_SERVICE});
    ASSERT_TRUE(service.WaitForLine(std::regex("^ready$"), 20s, Stream::Stdout))
        << service.Stderr();

    const std::string site = login_steps::StartSite(session);
    ASSERT_FALSE(site.empty());
    const std::string other = std::regex_replace(site, std::regex("127\\.0\\.0\\.1"), "localhost");
    Hosted hosted =
        StartHostedPage(session, site + "/game/features.html?notify=1&other=" + other, 960, 480);
    // The game's own site finds notifications allowed without asking, and its notification
    // reaches the desktop's service.
    const auto shown = service.WaitForLine(std::regex("^notify\t"), 30s, Stream::Stdout);
    ASSERT_TRUE(shown) << hosted.host->Stderr();
    EXPECT_NE(shown->find("\tOrvenna 活动提醒\t青龙一区 双倍经验已开始"), std::string::npos)
        << *shown;
    WaitForBeacon(site, "notification", 2);
    EXPECT_EQ(Beacons(site, "notification"), (std::vector<std::string>{"granted", "shown"}));

    // A page of another site, reached by a link, asks with a click of the player as the engine
    // wants, and is refused at once.
    session.Click(hosted.At(770, 190));
    // Its button fills the page.
    ASSERT_TRUE(WaitUntil(
        [&] { return session.TakeScreenshot().Pixel(hosted.At(100, 400)).Near(kAskButton, 8); },
        30s))
        << hosted.host->Stderr();
    session.Click(hosted.At(480, 240));
    EXPECT_EQ(WaitForBeacon(site, "other-notification"), "denied") << hosted.host->Stderr();
    EXPECT_TRUE(hosted.host->FindLine(std::regex("page permission refused: notifications")))
        << hosted.host->Stderr();
    // Nothing of the other site reached the desktop: the one notification is the game's.
    const std::string told = service.Stdout();
    const std::regex notifyLine("(^|\n)notify\t");
    EXPECT_EQ(std::distance(std::sregex_iterator(told.begin(), told.end(), notifyLine),
                            std::sregex_iterator()),
              1)
        << told;
}

}  // namespace
