// The launcher window and the game host: the real program against the local publisher site,
// from the sign-in on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "gui/EngineProcesses.h"
#include "gui/LoginSteps.h"
#include "gui/rig/GuiSession.h"
#include "res/Artwork.h"
#include "support/TestSupport.h"

using engine_processes::WebProcesses;
using engine_processes::WebProcessesBelow;
using gui_rig::GuiSession;
using gui_rig::Point;
using gui_rig::Program;
using gui_rig::Rect;
using gui_rig::Rgba;
using gui_rig::WaitUntil;
using gui_rig::WindowId;
using login_steps::Login;
using namespace std::chrono_literals;

namespace {

using login_steps::BeaconValues;
using login_steps::SiteGet;

const std::string kLauncherTitle = "^Orvenna登录器$";
// The game page's header, right below the strip.
const Rgba kPageHeader{0x1e, 0x17, 0x12};

struct Playing {
    Login login;
    Program* program = nullptr;
    WindowId window = 0;  // the launcher window
    pid_t host = 0;       // the game host process
};

int CountMatches(const std::string& text, const std::regex& pattern) {
    return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern),
                                          std::sregex_iterator()));
}

int GamePageRequests(const std::string& site) {
    return CountMatches(SiteGet(site, "/__control/requests"),
                        std::regex("\"path\": \"/game/play_gamecode\\.php\""));
}

// The game host processes of the session: this program in game-host mode.
std::vector<gui_rig::ProcessInfo> GameHosts(GuiSession& session) {
    std::vector<gui_rig::ProcessInfo> hosts;
    for (const auto& process : session.Processes()) {
        if (process.argv.size() == 1 && process.argv[0].find(" -frameWnd=") != std::string::npos) {
            hosts.push_back(process);
        }
    }
    return hosts;
}

// Starts the program, signs in and waits until the game host has attached and its page has
// loaded.
Playing SignInAndPlay(GuiSession& session, const std::string& site) {
    Playing playing;
    playing.login = login_steps::StartLauncher(session, site);
    EXPECT_NE(playing.login.splash, 0u);
    playing.program = playing.login.program;
    login_steps::SignIn(session, playing.login, "orvenna");
    Program& program = *playing.program;
    EXPECT_TRUE(program.WaitForLine(std::regex("game host attached"), 60s)) << program.Stderr();
    EXPECT_TRUE(program.WaitForLine(std::regex("game host fit"), 30s)) << program.Stderr();
    const auto window = session.FindWindow({.name = kLauncherTitle, .viewableOnly = true});
    EXPECT_TRUE(window);
    playing.window = window.value_or(0);
    const auto hosts = GameHosts(session);
    EXPECT_EQ(hosts.size(), 1u);
    playing.host = hosts.empty() ? 0 : hosts.front().pid;
    // The page has drawn its header below the strip.
    const Rect area = session.Geometry(playing.window).value_or(Rect{});
    EXPECT_TRUE(WaitUntil(
        [&] {
            return session.TakeScreenshot().Pixel(area.x + 600, area.y + 40).Near(kPageHeader, 8);
        },
        30s));
    return playing;
}

// The popup menus on the screen now.
std::vector<WindowId> PopupMenus(GuiSession& session) {
    std::vector<WindowId> menus;
    for (WindowId w : session.FindWindows({.viewableOnly = true})) {
        const auto types = session.AtomProperty(w, "_NET_WM_WINDOW_TYPE");
        if (types && std::find(types->begin(), types->end(), "_NET_WM_WINDOW_TYPE_POPUP_MENU") !=
                         types->end()) {
            menus.push_back(w);
        }
    }
    return menus;
}

// The program's icons in the tray: small windows with the launcher's title.
int TrayIcons(GuiSession& session) {
    int icons = 0;
    for (WindowId w : session.FindWindows({.name = kLauncherTitle, .viewableOnly = true})) {
        const auto area = session.Geometry(w);
        icons += area && area->width <= 32 && area->height <= 32 ? 1 : 0;
    }
    return icons;
}

bool HasState(GuiSession& session, WindowId window, const std::string& state) {
    const auto states = session.AtomProperty(window, "_NET_WM_STATE");
    return states && std::find(states->begin(), states->end(), state) != states->end();
}

// Clicks the middle of the caption button whose left edge lies offsetFromRight pixels left of
// the window's right edge and which is the size of its pictures.
void ClickCaptionButton(GuiSession& session, WindowId window, int offsetFromRight,
                        const art::ButtonFamily& button) {
    const Rect area = *session.Geometry(window);
    const art::Picture& look = button.normal;
    session.Click(
        {area.x + area.width - offsetFromRight + look.width / 2, area.y + 3 + look.height / 2});
}

void Answer(GuiSession& session, const std::string& caption, bool ok) {
    const auto question = session.FindWindow({.name = "^" + caption + "$", .viewableOnly = true});
    ASSERT_TRUE(question) << caption;
    const Rect box = *session.Geometry(*question);
    const art::Picture& button = (ok ? art::kMessageOk : art::kMessageCancel).normal;
    session.Click({box.x + (ok ? 32 : 120) + button.width / 2,
                   box.y + art::kMessageBox.height - 55 + button.height / 2});
    ASSERT_TRUE(WaitUntil([&] {
        return session.FindWindows({.name = "^" + caption + "$", .viewableOnly = true}).empty();
    }));
}

TEST(LauncherTest, SignedInThePlayerPlaysInTheMaximisedCaptionlessWindow) {
    for (const bool panelAtTop : {false, true}) {
        SCOPED_TRACE(panelAtTop ? "panel at the top" : "panel at the bottom");
        GuiSession session({.tray = true, .panelAtTop = panelAtTop});
        const std::string site = login_steps::StartSite(session);
        Playing playing = SignInAndPlay(session, site);
        ASSERT_NE(playing.window, 0u);

        // Caption-less, maximised, on the whole work area beside the panel.
        const Rect work = session.WorkArea();
        EXPECT_EQ(work.y, panelAtTop ? 32 : 0);
        EXPECT_TRUE(WaitUntil([&] { return session.Geometry(playing.window) == work; }))
            << session.Geometry(playing.window)->y;
        EXPECT_EQ(session.FrameGeometry(playing.window), session.Geometry(playing.window));
        EXPECT_TRUE(HasState(session, playing.window, "_NET_WM_STATE_MAXIMIZED_VERT"));

        // After the login the launcher keeps no web engine of its own: its only child is the
        // host, whose engine shows the game.
        std::this_thread::sleep_for(1s);
        for (const auto& process : session.Processes()) {
            if (process.ppid == playing.program->Pid()) {
                EXPECT_EQ(process.pid, playing.host)
                    << (process.argv.empty() ? "" : process.argv[0]);
            }
        }
        // The host got the whole game address, percent escapes and all (the site saw its
        // request), but once it has attached its command line, which every local user can read,
        // shows the raw line the launcher wrote for it without the address; neither process's
        // debug output shows the sign-in token.
        const std::string requests = SiteGet(site, "/__control/requests");
        std::smatch token;
        ASSERT_TRUE(std::regex_search(requests, token,
                                      std::regex("/game/"
                                                 "play_gamecode\\.php\\?token=([^&\"]+)&svname=%E9%"
                                                 "9D%92%E9%BE%99%E4%B8%80%E5%8C%BA\"")))
            << requests;
        const auto hosts = GameHosts(session);
        ASSERT_EQ(hosts.size(), 1u);
        const std::regex hostLine("^\"" ORVENNA_EXE "\" -frameWnd=[0-9]+ -gameurl= +$");
        EXPECT_TRUE(std::regex_match(hosts.front().argv[0], hostLine)) << hosts.front().argv[0];
        EXPECT_EQ(hosts.front().argv[0].find(token[1].str()), std::string::npos);
        EXPECT_EQ(playing.program->Stderr().find(token[1].str()), std::string::npos)
            << playing.program->Stderr();

        // The strip is the launcher's, the page starts right below it.
        const auto shot = session.TakeScreenshot("playing");
        for (int y : {2, 15, 28}) {
            EXPECT_FALSE(shot.Pixel(work.x + 600, work.y + y).Near(kPageHeader, 8)) << y;
        }
        EXPECT_TRUE(shot.Pixel(work.x + 600, work.y + 31).Near(kPageHeader, 8));
        // The server's name, light on the dark strip, after the left picture.
        int light = 0;
        for (int x = 175; x < 260; ++x) {
            for (int y = 4; y < 26; ++y) {
                const Rgba p = shot.Pixel(work.x + x, work.y + y);
                light += (p.r > 200 && p.g > 190) ? 1 : 0;
            }
        }
        EXPECT_GT(light, 20) << "\"[ 青龙一区 ]\" in the strip";
        // The game page draws with WebGL where it wants to.
        EXPECT_NE(SiteGet(site, "/__control/beacons").find("page-webgl-1"), std::string::npos);
        // GL on this display is a rasteriser on the CPU: the launcher chose to draw without
        // accelerated compositing, and the host drew the game as the launcher chose.
        const std::string log = playing.program->Stderr();
        EXPECT_NE(log.find("rendering: software (auto: software GL renderer llvmpipe"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("rendering: software (the launcher's choice)"), std::string::npos);
        const WebProcesses game = WebProcessesBelow(session, playing.host);
        EXPECT_GE(game.count, 1);
        EXPECT_EQ(game.composited, 0);
    }
}

// How many pixels of area differ between two screenshots.
int ChangedPixels(const gui_rig::Screenshot& before, const gui_rig::Screenshot& after,
                  const Rect& area) {
    int changed = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            changed += before.Pixel(x, y) == after.Pixel(x, y) ? 0 : 1;
        }
    }
    return changed;
}

TEST(LauncherTest, WithRenderGpuBothViewsAreCompositedAndTheGameStillDrawsAndAnimates) {
    GuiSession session;
    const std::string site = login_steps::StartSite(session, "plain", {"--beacons"});
    const std::string res = session.DataHome() + "/plexo/qv/res";
    testing_support::RunCommand("mkdir -p " + testing_support::ShellQuote(res));
    testing_support::WriteFile(res + "/systemset.ini", "[Setting]\r\nrender=gpu\r\n");

    // The login page is composited in the launcher's engine.
    const Login login = login_steps::StartLauncher(session, site);
    ASSERT_NE(login.splash, 0u);
    Program& program = *login.program;
    EXPECT_TRUE(program.WaitForLine(std::regex("rendering: gpu \\(setting render=gpu\\)")))
        << program.Stderr();
    ASSERT_TRUE(login_steps::WaitForPageShown(program)) << program.Stderr();
    EXPECT_TRUE(
        WaitUntil([&] { return WebProcessesBelow(session, program.Pid()).composited > 0; }, 30s));

    // So is the game page in the host, which took the launcher's choice.
    login_steps::SignIn(session, login, "orvenna");
    ASSERT_TRUE(program.WaitForLine(std::regex("game host attached"), 60s)) << program.Stderr();
    ASSERT_TRUE(program.WaitForLine(std::regex("game host fit"), 30s)) << program.Stderr();
    EXPECT_TRUE(program.WaitForLine(std::regex("rendering: gpu \\(the launcher's choice\\)")));
    const auto hosts = GameHosts(session);
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_TRUE(WaitUntil(
        [&] { return WebProcessesBelow(session, hosts.front().pid).composited > 0; }, 30s));

    // Its frames reach the screen through the embedding: the page's header below the strip,
    // and the game below it moving from one screenshot to the next.
    const auto window = session.FindWindow({.name = kLauncherTitle, .viewableOnly = true});
    ASSERT_TRUE(window);
    const Rect area = *session.Geometry(*window);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return session.TakeScreenshot().Pixel(area.x + 600, area.y + 40).Near(kPageHeader, 8);
        },
        30s));
    const Rect game{area.x, area.y + 100, area.width, area.height - 100};
    auto before = session.TakeScreenshot("gpu-0");
    for (int i = 1; i <= 3; ++i) {
        std::this_thread::sleep_for(500ms);
        auto after = session.TakeScreenshot("gpu-" + std::to_string(i));
        EXPECT_GT(ChangedPixels(before, after, game), 100) << i;
        before = std::move(after);
    }
    // The page itself counts its frames, and WebGL is there.
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto rates = BeaconValues(site, "game-fps");
            return !rates.empty() && std::stod(rates.back()) > 5;
        },
        30s))
        << SiteGet(site, "/__control/beacons");
    EXPECT_NE(SiteGet(site, "/__control/beacons").find("page-webgl-1"), std::string::npos);
}

TEST(LauncherTest, RestoreMaximiseFullScreenAndMinimiseLeaveWindowAndPageInPlace) {
    GuiSession session({.tray = true});
    const std::string site = login_steps::StartSite(session);
    Playing playing = SignInAndPlay(session, site);
    ASSERT_NE(playing.window, 0u);
    const WindowId window = playing.window;
    const Rect work = session.WorkArea();

    // Restore: 1000 x 700, centred on the screen; the page below the strip.
    ClickCaptionButton(session, window, 57, art::kWindowRestore);
    ASSERT_TRUE(WaitUntil([&] { return session.Geometry(window)->width == 1000; }));
    Rect restored = *session.Geometry(window);
    EXPECT_EQ(restored.height, 700);
    EXPECT_NEAR(restored.x + 500, 640, 2);
    EXPECT_TRUE(WaitUntil([&] {
        return session.TakeScreenshot()
            .Pixel(restored.x + 600, restored.y + 40)
            .Near(kPageHeader, 8);
    }));
    // Dragged by its strip.
    session.Drag({restored.x + 400, restored.y + 15},
                 {restored.x + 400 - 50, restored.y + 15 + 30});
    ASSERT_TRUE(WaitUntil([&] { return session.Geometry(window)->x == restored.x - 50; }));
    restored = *session.Geometry(window);

    // Maximise: back on the work area.
    ClickCaptionButton(session, window, 57, art::kWindowMaximize);
    ASSERT_TRUE(WaitUntil([&] { return session.Geometry(window) == work; }));

    // Full screen: the whole screen, the panel covered, no strip: the page from the top.
    ClickCaptionButton(session, window, 192, art::kFullScreen);
    ASSERT_TRUE(WaitUntil([&] { return session.Geometry(window) == Rect{0, 0, 1280, 800}; }));
    EXPECT_TRUE(
        WaitUntil([&] { return session.TakeScreenshot().Pixel(600, 5).Near(kPageHeader, 8); }, 10s))
        << "the page covers the whole window";
    // Escape does not leave it; the window manager's close asks, and Cancel leaves full screen.
    session.Key("Escape");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(session.Geometry(window), (Rect{0, 0, 1280, 800}));
    ASSERT_TRUE(session.ActivateWindow(window));
    session.Key("alt+F4");
    Answer(session, "关闭提示", /*ok=*/false);
    ASSERT_TRUE(WaitUntil([&] { return session.Geometry(window) == work; }));
    EXPECT_TRUE(playing.program->IsRunning());
    EXPECT_TRUE(
        WaitUntil([&] { return session.TakeScreenshot().Pixel(600, 40).Near(kPageHeader, 8); }));

    // A double click on the strip restores, another maximises again.
    session.DoubleClick({work.x + 400, work.y + 15});
    ASSERT_TRUE(WaitUntil([&] {
        const Rect now = *session.Geometry(window);
        return now.width == 1000 && now.x == restored.x && now.y == restored.y;
    })) << "back in the restored place";
    std::this_thread::sleep_for(1s);  // two double clicks in a row would make a triple click
    session.DoubleClick({restored.x + 400, restored.y + 15});
    ASSERT_TRUE(WaitUntil([&] { return session.Geometry(window) == work; }));
    // Enter and Escape on the launcher's own strip change nothing.
    session.Click({work.x + 400, work.y + 15});
    session.Key("Return Escape");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(session.Geometry(window), work);
    EXPECT_TRUE(playing.program->IsRunning());

    // Minimise, then back from outside (as a taskbar does): maximised again on the work area.
    ClickCaptionButton(session, window, 86, art::kWindowMinimize);
    ASSERT_TRUE(WaitUntil([&] { return session.WmState(window) == 3; }));
    ASSERT_TRUE(session.ActivateWindow(window));
    ASSERT_TRUE(WaitUntil([&] { return session.WmState(window) == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return session.Geometry(window) == work; }));

    // No tooltip of a caption button outlives the strip. The pointer comes to rest on the
    // full-screen button and F11 hides the strip: its tooltip does not come up over the page.
    const std::string fullScreenTip = "^全屏/取消全屏（快捷键F11）$";
    const auto tipShown = [&] {
        return !session.FindWindows({.name = fullScreenTip, .viewableOnly = true}).empty();
    };
    session.MoveMouse({work.x + work.width - 192 + art::kFullScreen.normal.width / 2,
                       work.y + 3 + art::kFullScreen.normal.height / 2});
    session.Key("F11");
    ASSERT_TRUE(WaitUntil([&] { return session.Geometry(window) == Rect{0, 0, 1280, 800}; }));
    std::this_thread::sleep_for(3s);  // past the two seconds a tooltip waits
    EXPECT_FALSE(tipShown()) << "over the page in full screen";
    // With the pointer on the page meanwhile, the strip comes back far from it: the button's
    // tooltip stays away too.
    session.MoveMouse({640, 500});
    session.Key("F11");
    ASSERT_TRUE(WaitUntil([&] { return session.Geometry(window) == work; }));
    std::this_thread::sleep_for(3s);  // past the two seconds a tooltip waits
    EXPECT_FALSE(tipShown()) << "over the caption, the pointer on the page";
}

TEST(LauncherTest, ThePageReloadsGetsNoRightButtonAndTracesLinks) {
    GuiSession session({.tray = true});
    const std::string site = login_steps::StartSite(session);
    // A stand-in for the desktop's default web browser, which writes down what it was given.
    const std::string opened = session.WorkDir() + "/opened";
    const std::string browser = session.WorkDir() + "/browser.sh";
    testing_support::WriteFile(browser, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n");
    ASSERT_EQ(::chmod(browser.c_str(), 0755), 0);
    testing_support::RunCommand("mkdir -p " +
                                testing_support::ShellQuote(session.DataHome() + "/applications"));
    testing_support::WriteFile(session.DataHome() + "/applications/stand-in-browser.desktop",
                               "[Desktop Entry]\nType=Application\nName=Browser\nExec=" + browser +
                                   " %u\nMimeType=x-scheme-handler/http;\n");
    testing_support::WriteFile(
        session.ConfigHome() + "/mimeapps.list",
        "[Default Applications]\nx-scheme-handler/http=stand-in-browser.desktop\n");
    Playing playing = SignInAndPlay(session, site);
    ASSERT_NE(playing.window, 0u);
    Program& program = *playing.program;

    // The refresh button and F5 in the page each load the game page again.
    int requests = GamePageRequests(site);
    ClickCaptionButton(session, playing.window, 448, art::kRefresh);
    ASSERT_TRUE(WaitUntil([&] { return GamePageRequests(site) == requests + 1; }, 20s));
    session.Click({600, 400});  // the page takes the keys
    session.Key("F5");
    ASSERT_TRUE(WaitUntil([&] { return GamePageRequests(site) == requests + 2; }, 20s));

    // Keys typed into the game reach the page, Escape and Enter included, and close nothing.
    session.Key("a Escape Return");
    ASSERT_TRUE(WaitUntil([&] {
        const std::string seen = SiteGet(site, "/__control/beacons");
        return seen.find("page-keydown-a") != std::string::npos &&
               seen.find("page-keydown-Escape") != std::string::npos &&
               seen.find("page-keydown-Enter") != std::string::npos;
    })) << SiteGet(site, "/__control/beacons");
    EXPECT_EQ(GameHosts(session).size(), 1u);
    EXPECT_TRUE(program.IsRunning());

    // Left presses reach the page's scripts; right presses and double presses never do.
    ASSERT_TRUE(WaitUntil(
        [&] { return session.TakeScreenshot().Pixel(600, 40).Near(kPageHeader, 8); }, 20s));
    session.Click({600, 400});
    ASSERT_TRUE(WaitUntil([&] {
        return SiteGet(site, "/__control/beacons").find("page-mousedown-0") != std::string::npos;
    }));
    session.Click({600, 400}, 3);
    session.Click({610, 400}, 3);
    session.Click({610, 400}, 3);
    std::this_thread::sleep_for(1s);
    const std::string beacons = SiteGet(site, "/__control/beacons");
    EXPECT_EQ(beacons.find("page-mousedown-2"), std::string::npos) << beacons;
    EXPECT_EQ(beacons.find("page-contextmenu"), std::string::npos) << beacons;
    EXPECT_TRUE(PopupMenus(session).empty()) << "no context menu";

    // A link click is traced once and followed; a link to a new window goes to the browser.
    const auto mark = program.Mark();
    session.Click({1097, 49});  // "新闻公告"
    ASSERT_TRUE(
        program.WaitForLine(std::regex("单击事件:http://127\\.0\\.0\\.1:[0-9]+/game/news\\.html"),
                            20s, gui_rig::Stream::Both, mark))
        << program.Stderr();
    ASSERT_TRUE(WaitUntil([&] {
        return SiteGet(site, "/__control/requests").find("/game/news.html") != std::string::npos;
    }));
    EXPECT_EQ(CountMatches(program.Stderr(), std::regex("单击事件:http://[^\n]*/game/news\\.html")),
              1);
    session.Key("F5");  // back to the game address of the command line
    ASSERT_TRUE(WaitUntil(
        [&] { return session.TakeScreenshot().Pixel(600, 40).Near(kPageHeader, 8); }, 20s));
    ASSERT_TRUE(WaitUntil([&] {
        return program.FindLine(std::regex("game page reloaded"), gui_rig::Stream::Both, mark)
            .has_value();
    }));
    std::this_thread::sleep_for(1s);
    session.Click({1238, 49});  // "玩家论坛", target="_blank"
    ASSERT_TRUE(WaitUntil(
        [&] {
            // The stand-in writes the file once it runs.
            return std::filesystem::exists(opened) &&
                   testing_support::ReadFile(opened).find("/game/forum.html") != std::string::npos;
        },
        20s))
        << program.Stderr();
    EXPECT_TRUE(session.TakeScreenshot().Pixel(600, 40).Near(kPageHeader, 8)) << "the game stays";
}

TEST(LauncherTest, TheCloseButtonAsksAndOkEndsBothProcesses) {
    GuiSession session({.tray = true});
    const std::string site = login_steps::StartSite(session);
    Playing playing = SignInAndPlay(session, site);
    ASSERT_NE(playing.window, 0u);
    ClickCaptionButton(session, playing.window, 28, art::kWindowClose);
    Answer(session, "关闭提示", /*ok=*/false);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(playing.program->IsRunning());
    EXPECT_EQ(GameHosts(session).size(), 1u);
    EXPECT_TRUE(session.IsViewable(playing.window));

    // The tray icon, titled with the window's title, which is also its tip.
    EXPECT_EQ(TrayIcons(session), 1);
    ClickCaptionButton(session, playing.window, 28, art::kWindowClose);
    Answer(session, "关闭提示", /*ok=*/true);
    EXPECT_EQ(playing.program->WaitExit(30s), 0) << playing.program->Stderr();
    EXPECT_TRUE(WaitUntil([&] { return GameHosts(session).empty(); }, 10s));
    EXPECT_TRUE(playing.program->FindLine(std::regex("game host closing")));
    EXPECT_EQ(TrayIcons(session), 0);
}

TEST(LauncherTest, AnotherServerStartsAFreshLauncherAndNoOldHostSurvives) {
    GuiSession session({.tray = true});
    const std::string site = login_steps::StartSite(session);
    Playing playing = SignInAndPlay(session, site);
    ASSERT_NE(playing.window, 0u);
    ClickCaptionButton(session, playing.window, 512, art::kServers);
    Answer(session, "选服", /*ok=*/true);
    EXPECT_EQ(playing.program->WaitExit(30s), 0) << playing.program->Stderr();
    EXPECT_TRUE(WaitUntil([&] { return GameHosts(session).empty(); }, 10s));
    // The new launcher shows the login again.
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (WindowId w : session.FindWindows({.name = kLauncherTitle, .viewableOnly = true})) {
                const auto area = session.Geometry(w);
                if (area && area->width == art::kSplash.width &&
                    area->height == art::kSplash.height) {
                    return true;
                }
            }
            return false;
        },
        60s));
    // It is the launcher of the folder now: a start from the menu comes back to its login.
    Program& again = session.Launch(ORVENNA_EXE, {"1"}, {{"ORVENNA_PUBLISHER", site}});
    EXPECT_EQ(again.WaitExit(30s), 0) << again.Stderr();
    EXPECT_TRUE(again.FindLine(std::regex("another launcher runs for this user data folder")))
        << again.Stderr();
}

TEST(LauncherTest, TheHostEndsWithTheLauncherAndComesBackWhenItDies) {
    GuiSession session({.tray = true});
    const std::string site = login_steps::StartSite(session);
    Playing playing = SignInAndPlay(session, site);
    ASSERT_NE(playing.host, 0);
    Program& program = *playing.program;

    // The page's web process dies: the host loads the page again.
    auto mark = program.Mark();
    for (const auto& process : session.Processes()) {
        if (process.ppid == playing.host && !process.argv.empty() &&
            process.argv[0].find("WebKitWebProcess") != std::string::npos) {
            ASSERT_EQ(::kill(process.pid, SIGKILL), 0);
        }
    }
    ASSERT_TRUE(program.WaitForLine(std::regex("web process ended; loading the page again"), 30s,
                                    gui_rig::Stream::Both, mark))
        << program.Stderr();
    EXPECT_TRUE(WaitUntil(
        [&] { return session.TakeScreenshot().Pixel(600, 40).Near(kPageHeader, 8); }, 30s));

    // A host that dies is started again and attaches again.
    mark = program.Mark();
    ASSERT_EQ(::kill(playing.host, SIGKILL), 0);
    ASSERT_TRUE(
        program.WaitForLine(std::regex("game host attached"), 60s, gui_rig::Stream::Both, mark))
        << program.Stderr();
    const auto hosts = GameHosts(session);
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_NE(hosts.front().pid, playing.host);
    EXPECT_TRUE(WaitUntil(
        [&] { return session.TakeScreenshot().Pixel(600, 40).Near(kPageHeader, 8); }, 30s));

    // The launcher killed outright: the host notices (its watch looks every second) and ends.
    // The bound leaves room for a slow exit, such as a sanitizer's leak check of the host.
    playing.program->Signal(SIGKILL);
    EXPECT_TRUE(WaitUntil([&] { return GameHosts(session).empty(); }, 15s));
}

TEST(LauncherTest, TheTrayIconShowsTheWindowAndOpensItsMenuLeftOfThePointer) {
    GuiSession session({.tray = true, .trayInMiddle = true});
    const std::string site = login_steps::StartSite(session);
    Playing playing = SignInAndPlay(session, site);
    ASSERT_NE(playing.window, 0u);
    // The icon sits in the panel's middle.
    const Point icon{640, 800 - 16};

    // The boss button hides the window; a left click on the icon brings it back in front.
    ClickCaptionButton(session, playing.window, 294, art::kBossKey);
    ASSERT_TRUE(WaitUntil([&] { return !session.IsViewable(playing.window); }));
    session.Click(icon);
    ASSERT_TRUE(WaitUntil([&] { return session.IsViewable(playing.window); }));
    EXPECT_TRUE(session.WaitForActiveWindow(playing.window));

    // The right button opens the menu 130 pixels left of the pointer, with its three items.
    session.Click(icon, 3);
    std::vector<WindowId> menus;
    ASSERT_TRUE(WaitUntil([&] { return !(menus = PopupMenus(session)).empty(); }));
    const Rect menu = *session.Geometry(menus.front());
    EXPECT_EQ(menu.x, icon.x - 130);
    EXPECT_GE(menu.height, 3 * 20) << "three items";
    // The first item hides the window, and shows it again the next time.
    const int itemHeight = menu.height / 3;
    session.Click({menu.x + 20, menu.y + itemHeight / 2});
    ASSERT_TRUE(WaitUntil([&] { return !session.IsViewable(playing.window); }));
    session.Click(icon, 3);
    ASSERT_TRUE(WaitUntil([&] { return !(menus = PopupMenus(session)).empty(); }));
    session.Click({menu.x + 20, menu.y + itemHeight / 2});
    ASSERT_TRUE(WaitUntil([&] { return session.IsViewable(playing.window); }));
    // The last one asks the exit question.
    session.Click(icon, 3);
    ASSERT_TRUE(WaitUntil([&] { return !(menus = PopupMenus(session)).empty(); }));
    session.Click({menu.x + 20, menu.y + menu.height - itemHeight / 2});
    Answer(session, "关闭提示", /*ok=*/true);
    EXPECT_EQ(playing.program->WaitExit(30s), 0) << playing.program->Stderr();
}

// A panel that shows StatusNotifierItems (status_notifier_panel.py: the watcher and a host), on
// a private session bus at the address the rig gives every program. Commands go to it through
// a FIFO; it prints what it read of the item and what its calls gave.
struct StatusNotifierPanel {
    Program* program = nullptr;
    std::string commands;

    void Send(const std::string& line) const {
        // Never blocks: with no panel reading, the open fails.
        const int fd = ::open(commands.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0) << "no panel reads " << commands;
        const std::string text = line + "\n";
        EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
    }
    std::optional<std::string> WaitFor(const std::string& pattern, gui_rig::OutputMark since = {},
                                       std::chrono::milliseconds timeout = 30s) const {
        return program->WaitForLine(std::regex(pattern), timeout, gui_rig::Stream::Stdout, since);
    }
};

Program& StartSessionBus(GuiSession& session) {
    Program& daemon =
        session.Launch("dbus-daemon", {"--session", "--nofork", "--print-address=1",
                                       "--address=unix:path=" + session.RuntimeDir() + "/bus"});
    EXPECT_TRUE(daemon.WaitForLine(std::regex("^unix:path="), 20s, gui_rig::Stream::Stdout))
        << daemon.Stderr();
    return daemon;
}

StatusNotifierPanel StartPanel(GuiSession& session) {
    StatusNotifierPanel panel{nullptr, session.WorkDir() + "/panel-commands"};
    if (!std::filesystem::exists(panel.commands)) {
        EXPECT_EQ(::mkfifo(panel.commands.c_str(), 0600), 0);
    }
    panel.program =
        &session.Launch("/usr/bin/python3", {"-u", STATUS_NOTIFIER_PANEL, panel.commands});
    EXPECT_TRUE(panel.WaitFor("^ready$", {}, 20s)) << panel.program->Stderr();
    return panel;
}

// The launcher's icon as a picture's red, green, blue and alpha bytes, digested.
std::string AppIconDigest() {
    const auto digest = testing_support::RunCommand(
        "convert " + testing_support::ShellQuote(APP_ICON_PNG) + " -depth 8 rgba:- | md5sum");
    return digest.output.substr(0, 32);
}

TEST(LauncherTest, WhereAPanelShowsStatusNotifierItemsTheTrayIconIsOneWithTheSameMenu) {
    // An X11 tray as well, as some panels have both: the item comes instead of the icon there.
    GuiSession session({.tray = true});
    StartSessionBus(session);
    StatusNotifierPanel panel = StartPanel(session);
    const std::string site = login_steps::StartSite(session);
    Playing playing = SignInAndPlay(session, site);
    ASSERT_NE(playing.window, 0u);
    Program& program = *playing.program;
    ASSERT_TRUE(
        program.WaitForLine(std::regex("tray icon registered with the StatusNotifierWatcher as "
                                       "org\\.kde\\.StatusNotifierItem-[0-9]+-1$"),
                            30s))
        << program.Stderr();
    EXPECT_TRUE(program.FindLine(std::regex("tray icon: StatusNotifierItem$")));

    // What the panel read of the item: the window's title as its title and tip, the launcher's
    // icon (the picture and smaller copies), a left click that activates, and the menu.
    ASSERT_TRUE(panel.WaitFor("^menu\t")) << panel.program->Stdout() << panel.program->Stderr();
    const std::string read = panel.program->Stdout();
    for (const std::string& line : std::vector<std::string>{
             "property\tTitle\tOrvenna登录器", "property\tToolTip\tOrvenna登录器",
             "property\tStatus\tActive", "property\tItemIsMenu\tfalse",
             "property\tIconPixmap\t16x16 22x22 24x24 32x32 48x48 64x64 128x128",
             "pixmap\t128x128\t" + AppIconDigest(), "menu\t隐藏/显示(F10)\t清理缓存\t退出"}) {
        EXPECT_NE(read.find(line + "\n"), std::string::npos) << line << " in:\n" << read;
    }
    EXPECT_EQ(TrayIcons(session), 0) << "an icon in the X11 tray as well";

    // 隐藏/显示 hides the window (the panel shows the icon: hidden, not minimised), and a left
    // click on the item brings it back in front.
    panel.Send("click 隐藏/显示(F10)");
    ASSERT_TRUE(WaitUntil([&] { return !session.IsViewable(playing.window); }))
        << panel.program->Stdout();
    EXPECT_NE(session.WmState(playing.window), 3L) << "minimised";
    panel.Send("activate 640 790");
    ASSERT_TRUE(WaitUntil([&] { return session.IsViewable(playing.window); }));
    EXPECT_TRUE(session.WaitForActiveWindow(playing.window));
    // The menu's item shows the window again too.
    panel.Send("click 隐藏/显示(F10)");
    ASSERT_TRUE(WaitUntil([&] { return !session.IsViewable(playing.window); }));
    panel.Send("click 隐藏/显示(F10)");
    ASSERT_TRUE(WaitUntil([&] { return session.IsViewable(playing.window); }));

    // 清理缓存 cleans as the caption's button does, with the overlay over the window.
    auto mark = program.Mark();
    panel.Send("click 清理缓存");
    ASSERT_TRUE(
        program.WaitForLine(std::regex("cache cleaning done"), 60s, gui_rig::Stream::Both, mark))
        << program.Stderr();
    EXPECT_TRUE(program.FindLine(std::regex("overlay shown at "), gui_rig::Stream::Both, mark));

    // A panel that leaves the menu to the item gets the program's own, its left edge 130 pixels
    // left of the place the panel names.
    panel.Send("context-menu 640 500");
    std::vector<WindowId> menus;
    ASSERT_TRUE(WaitUntil([&] { return !(menus = PopupMenus(session)).empty(); }));
    const Rect menu = *session.Geometry(menus.front());
    EXPECT_EQ(menu.x, 640 - 130);
    EXPECT_EQ(menu.y, 500);
    EXPECT_GE(menu.height, 3 * 20) << "three items";
    session.Key("Escape");
    ASSERT_TRUE(WaitUntil([&] { return PopupMenus(session).empty(); }));

    // The panel restarts: meanwhile the X11 tray shows the icon, and the new panel gets the
    // item again.
    mark = program.Mark();
    panel.program->Signal(SIGTERM);
    ASSERT_TRUE(panel.program->WaitExit(10s));
    ASSERT_TRUE(WaitUntil([&] { return TrayIcons(session) == 1; }, 20s)) << program.Stderr();
    EXPECT_TRUE(program.FindLine(std::regex("tray icon: XEmbed$"), gui_rig::Stream::Both, mark));
    panel = StartPanel(session);
    ASSERT_TRUE(panel.WaitFor("^menu\t隐藏/显示\\(F10\\)\t清理缓存\t退出$"))
        << panel.program->Stdout() << panel.program->Stderr();
    EXPECT_TRUE(WaitUntil([&] { return TrayIcons(session) == 0; }));

    // 退出 asks the exit question; OK ends the launcher, and its item leaves the panel.
    panel.Send("click 退出");
    Answer(session, "关闭提示", /*ok=*/true);
    EXPECT_EQ(program.WaitExit(30s), 0) << program.Stderr();
    EXPECT_TRUE(panel.WaitFor("^gone\torg\\.kde\\.StatusNotifierItem-", {}, 10s))
        << panel.program->Stdout();
}

// The settings file as the player keeps it, there before the first start (the setup keeps it).
void WriteSettings(GuiSession& session, const std::string& text) {
    const std::string res = session.DataHome() + "/plexo/qv/res";
    testing_support::RunCommand("mkdir -p " + testing_support::ShellQuote(res));
    testing_support::WriteFile(res + "/systemset.ini", text);
}

bool IsFullScreen(GuiSession& session, WindowId window) {
    return HasState(session, window, "_NET_WM_STATE_FULLSCREEN");
}

// Another program's window, active.
WindowId OtherWindow(GuiSession& session) {
    session.Launch("xmessage", {"-name", "other", "another program"});
    const auto other = session.FindWindow({.className = "other", .viewableOnly = true});
    EXPECT_TRUE(other);
    if (other) {
        EXPECT_TRUE(session.ActivateWindow(*other));
    }
    return other.value_or(0);
}

TEST(LauncherTest, TheKeysOfTheSettingsHideAndShowAndToggleFullScreen) {
    GuiSession session({.tray = true});
    WriteSettings(session, "[Setting]\r\nscreentoggle=Ctrl+Shift+B\r\nfullscreen=Alt+Num5\r\n");
    const std::string site = login_steps::StartSite(session);
    Playing playing = SignInAndPlay(session, site);
    ASSERT_NE(playing.window, 0u);
    const WindowId other = OtherWindow(session);
    ASSERT_NE(other, 0u);

    // The boss key works whichever window is active; the plain letter does nothing.
    session.Key("b");
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(session.IsViewable(playing.window));
    session.Key("ctrl+shift+b");
    ASSERT_TRUE(WaitUntil([&] { return !session.IsViewable(playing.window); }));
    session.Key("ctrl+shift+b");
    ASSERT_TRUE(WaitUntil([&] { return session.IsViewable(playing.window); }));

    // The full-screen key only while the launcher is active.
    ASSERT_TRUE(session.ActivateWindow(other));
    session.Key("alt+KP_5");
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(IsFullScreen(session, playing.window));
    ASSERT_TRUE(session.ActivateWindow(playing.window));
    session.Key("alt+KP_5");
    ASSERT_TRUE(WaitUntil([&] {
        return session.Geometry(playing.window) == Rect{0, 0, 1280, 800};
    }));
    session.Key("alt+KP_5");
    ASSERT_TRUE(WaitUntil([&] { return session.Geometry(playing.window) == session.WorkArea(); }));
    // The default keys are not taken.
    session.Key("F10");
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(session.IsViewable(playing.window));
}

// xev in a window of its own, which prints every key that reaches it.
struct KeyRecorder {
    Program* program = nullptr;
    WindowId window = 0;

    bool Saw(const std::string& keysymName, gui_rig::OutputMark since = {}) {
        return program
            ->FindLine(std::regex("\\(keysym 0x[0-9a-f]+, " + keysymName + "\\)"),
                       gui_rig::Stream::Stdout, since)
            .has_value();
    }
};

KeyRecorder StartKeyRecorder(GuiSession& session) {
    KeyRecorder recorder{&session.Launch("xev", {"-event", "keyboard"})};
    recorder.window =
        session.FindWindow({.name = "^Event Tester$", .viewableOnly = true}).value_or(0);
    EXPECT_NE(recorder.window, 0u) << recorder.program->Stderr();
    return recorder;
}

TEST(LauncherTest, TheFullScreenKeyIsTheLaunchersOnlyWhileItIsInFront) {
    GuiSession session({.tray = true});
    const std::string site = login_steps::StartSite(session);
    Playing playing = SignInAndPlay(session, site);
    ASSERT_NE(playing.window, 0u);
    KeyRecorder other = StartKeyRecorder(session);
    ASSERT_NE(other.window, 0u);

    // Another program in front gets its F11 (a browser's or a terminal's own full screen).
    ASSERT_TRUE(session.ActivateWindow(other.window));
    session.Key("F11");
    EXPECT_TRUE(WaitUntil([&] { return other.Saw("F11"); }, 10s)) << "the other program's key";
    EXPECT_FALSE(IsFullScreen(session, playing.window));

    // Back in front, with the game page holding the keyboard, F11 toggles the launcher's.
    ASSERT_TRUE(session.ActivateWindow(playing.window));
    session.Click({600, 400});
    session.Key("F11");
    ASSERT_TRUE(WaitUntil([&] {
        return session.Geometry(playing.window) == Rect{0, 0, 1280, 800};
    }));
    EXPECT_TRUE(IsFullScreen(session, playing.window));
    // The key is the window's own: it counts while the full-screen window is the active one.
    ASSERT_TRUE(session.WaitForActiveWindow(playing.window));
    session.Key("F11");
    ASSERT_TRUE(WaitUntil([&] { return session.Geometry(playing.window) == session.WorkArea(); }));
    // The page never saw the key that was the launcher's.
    EXPECT_EQ(SiteGet(site, "/__control/beacons").find("page-keydown-F11"), std::string::npos);

    // Held down, the key repeats (after the keyboard's delay, then many times a second): the
    // window enters full screen once and stays.
    const auto fits = [&] {
        const std::string output = playing.program->Stderr();
        return std::make_pair(CountMatches(output, std::regex("game host fit: 1")),
                              CountMatches(output, std::regex("game host fit: 0")));
    };
    const auto before = fits();
    session.KeyDown("F11");
    std::this_thread::sleep_for(1500ms);
    session.KeyUp("F11");
    ASSERT_TRUE(WaitUntil([&] {
        return session.Geometry(playing.window) == Rect{0, 0, 1280, 800};
    }));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(fits(), std::make_pair(before.first + 1, before.second));
    ASSERT_TRUE(session.WaitForActiveWindow(playing.window));
    session.Key("F11");
    ASSERT_TRUE(WaitUntil([&] { return session.Geometry(playing.window) == session.WorkArea(); }));

    // And the other program keeps getting it afterwards.
    ASSERT_TRUE(session.ActivateWindow(other.window));
    const auto mark = other.program->Mark();
    session.Key("F11");
    EXPECT_TRUE(WaitUntil([&] { return other.Saw("F11", mark); }, 10s));
    EXPECT_FALSE(IsFullScreen(session, playing.window));
}

TEST(LauncherTest, AnEmptyKeyRegistersNothingAndAMissingOneIsTheDigitZero) {
    GuiSession session({.tray = true});
    // No boss key at all; the full-screen key is missing, so it is "0".
    WriteSettings(session, "[Setting]\r\nscreentoggle=\r\n");
    const std::string site = login_steps::StartSite(session);
    Playing playing = SignInAndPlay(session, site);
    ASSERT_NE(playing.window, 0u);
    ASSERT_TRUE(session.ActivateWindow(playing.window));
    session.Key("F10");
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(session.IsViewable(playing.window));
    session.Key("0");
    ASSERT_TRUE(WaitUntil([&] {
        return session.Geometry(playing.window) == Rect{0, 0, 1280, 800};
    }));
}

TEST(LauncherTest, AKeyHeldElsewhereDoesNothingAndTheBossKeyBringsAMinimisedWindowForward) {
    GuiSession session({.tray = true});
    // Another program holds F11 first; the defaults are F10 and F11.
    Program& holder = session.Launch(HOTKEY_PROBE, {"7=0:122"});
    ASSERT_TRUE(holder.WaitForLine(std::regex("registered 7")));
    const std::string site = login_steps::StartSite(session);
    Playing playing = SignInAndPlay(session, site);
    ASSERT_NE(playing.window, 0u);
    ASSERT_TRUE(session.ActivateWindow(playing.window));
    session.Key("F11");
    ASSERT_TRUE(holder.WaitForLine(std::regex("pressed 7")));
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(IsFullScreen(session, playing.window)) << "the key is the other program's";

    // Minimised by the button, back from outside: the boss key brings it forward, then hides.
    ClickCaptionButton(session, playing.window, 86, art::kWindowMinimize);
    ASSERT_TRUE(WaitUntil([&] { return session.WmState(playing.window) == 3; }));
    ASSERT_TRUE(session.ActivateWindow(playing.window));
    ASSERT_TRUE(WaitUntil([&] { return session.WmState(playing.window) == 1; }));
    const WindowId other = OtherWindow(session);
    ASSERT_NE(other, 0u);
    session.Key("F10");
    EXPECT_TRUE(session.WaitForActiveWindow(playing.window)) << "brought forward";
    EXPECT_TRUE(session.IsViewable(playing.window));
    session.Key("F10");
    ASSERT_TRUE(WaitUntil([&] { return !session.IsViewable(playing.window); }));
}

// Waits for the game host's debug line that it was told the window's visibility (0 shown,
// 1 minimised, 2 hidden by the boss), after mark.
bool HostToldVisibility(Program& program, int visibility, gui_rig::OutputMark mark) {
    return program
        .WaitForLine(std::regex("game host visibility: " + std::to_string(visibility) + "$"), 30s,
                     gui_rig::Stream::Both, mark)
        .has_value();
}

TEST(LauncherTest, WithoutATrayTheBossButtonMinimisesAndTheTaskbarBringsTheWindowBack) {
    GuiSession session({.tray = false});
    const std::string site = login_steps::StartSite(session);
    Playing playing = SignInAndPlay(session, site);
    ASSERT_NE(playing.window, 0u);
    EXPECT_EQ(TrayIcons(session), 0);

    // Hidden, nothing could bring it back: minimised, the window manager still lists it. The
    // game host hears of a hiding all the same (the page goes silent).
    auto mark = playing.program->Mark();
    ClickCaptionButton(session, playing.window, 294, art::kBossKey);
    ASSERT_TRUE(WaitUntil([&] { return session.WmState(playing.window) == 3; }))
        << "iconic, not withdrawn";
    EXPECT_TRUE(HostToldVisibility(*playing.program, 2, mark)) << playing.program->Stderr();
    EXPECT_FALSE(playing.program->FindLine(std::regex("game host visibility: 1"),
                                           gui_rig::Stream::Both, mark));
    // Back as a taskbar brings it: de-iconified through the window manager.
    mark = playing.program->Mark();
    ASSERT_TRUE(session.ActivateWindow(playing.window));
    ASSERT_TRUE(WaitUntil([&] { return session.WmState(playing.window) == 1; }));
    EXPECT_TRUE(HostToldVisibility(*playing.program, 0, mark)) << playing.program->Stderr();
    EXPECT_TRUE(session.IsViewable(playing.window));
    EXPECT_TRUE(WaitUntil([&] { return session.Geometry(playing.window) == session.WorkArea(); }));

    // As after the minimise button, the boss key first brings the window forward; then it
    // minimises too, and brings the window back in front.
    const WindowId other = OtherWindow(session);
    ASSERT_NE(other, 0u);
    session.Key("F10");
    ASSERT_TRUE(session.WaitForActiveWindow(playing.window));
    session.Key("F10");
    ASSERT_TRUE(WaitUntil([&] { return session.WmState(playing.window) == 3; }));
    session.Key("F10");
    EXPECT_TRUE(WaitUntil([&] { return session.WmState(playing.window) == 1; }));
    EXPECT_TRUE(session.WaitForActiveWindow(playing.window));
    EXPECT_TRUE(session.IsViewable(playing.window));
}

TEST(LauncherTest, TheGameHostIsToldWhetherTheWindowShowsAndARestartedHostToo) {
    GuiSession session({.tray = true});
    const std::string site = login_steps::StartSite(session);
    Playing playing = SignInAndPlay(session, site);
    ASSERT_NE(playing.window, 0u);
    Program& program = *playing.program;
    // A host that attaches is told at once.
    ASSERT_TRUE(HostToldVisibility(program, 0, {})) << program.Stderr();

    const struct {
        const char* name;
        std::function<void()> away;
        int visibility;
        std::function<void()> back;
    } ways[] = {
        {"boss key", [&] { session.Key("F10"); }, 2, [&] { session.Key("F10"); }},
        {"boss button", [&] { ClickCaptionButton(session, playing.window, 294, art::kBossKey); }, 2,
         [&] { session.Key("F10"); }},
        {"minimise button",
         [&] { ClickCaptionButton(session, playing.window, 86, art::kWindowMinimize); }, 1,
         [&] { ASSERT_TRUE(session.ActivateWindow(playing.window)); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        auto mark = program.Mark();
        way.away();
        ASSERT_TRUE(HostToldVisibility(program, way.visibility, mark)) << program.Stderr();
        mark = program.Mark();
        way.back();
        ASSERT_TRUE(HostToldVisibility(program, 0, mark)) << program.Stderr();
        ASSERT_TRUE(WaitUntil([&] { return session.IsViewable(playing.window); }));
    }

    // A host that dies while the window is hidden comes back hidden. (After the minimise
    // button the boss key would bring the window forward first: the button hides.)
    auto mark = program.Mark();
    ClickCaptionButton(session, playing.window, 294, art::kBossKey);
    ASSERT_TRUE(HostToldVisibility(program, 2, mark)) << program.Stderr();
    mark = program.Mark();
    ASSERT_EQ(::kill(playing.host, SIGKILL), 0);
    ASSERT_TRUE(
        program.WaitForLine(std::regex("game host attached"), 60s, gui_rig::Stream::Both, mark))
        << program.Stderr();
    EXPECT_TRUE(HostToldVisibility(program, 2, mark)) << program.Stderr();
    EXPECT_FALSE(
        program.FindLine(std::regex("game host visibility: 0"), gui_rig::Stream::Both, mark));
    mark = program.Mark();
    session.Key("F10");
    EXPECT_TRUE(HostToldVisibility(program, 0, mark)) << program.Stderr();
}

// The login splashes of the program on the screen.
int Splashes(GuiSession& session) {
    int splashes = 0;
    for (WindowId w : session.FindWindows({.name = kLauncherTitle, .viewableOnly = true})) {
        const auto area = session.Geometry(w);
        splashes += area && area->width == art::kSplash.width && area->height == art::kSplash.height
                        ? 1
                        : 0;
    }
    return splashes;
}

TEST(LauncherTest, WithoutATraySecondStartsBringTheWindowForwardAndEndWithoutALogin) {
    GuiSession session({.tray = false});
    const std::string site = login_steps::StartSite(session);
    Playing playing = SignInAndPlay(session, site);
    ASSERT_NE(playing.window, 0u);
    const std::vector<std::pair<std::string, std::function<void()>>> aways = {
        {"hidden by the boss button (minimised: no tray)",
         [&] {
             ClickCaptionButton(session, playing.window, 294, art::kBossKey);
             ASSERT_TRUE(WaitUntil([&] { return session.WmState(playing.window) == 3; }));
         }},
        {"minimised by its button",
         [&] {
             ClickCaptionButton(session, playing.window, 86, art::kWindowMinimize);
             ASSERT_TRUE(WaitUntil([&] { return session.WmState(playing.window) == 3; }));
         }},
        {"behind another program's window", [&] { ASSERT_NE(OtherWindow(session), 0u); }},
    };
    for (const auto& [name, putAway] : aways) {
        SCOPED_TRACE(name);
        putAway();
        Program& again = session.Launch(ORVENNA_EXE, {"1"}, {{"ORVENNA_PUBLISHER", site}});
        EXPECT_EQ(again.WaitExit(30s), 0) << again.Stderr();
        EXPECT_TRUE(again.FindLine(std::regex("another launcher runs for this user data folder")))
            << again.Stderr();
        EXPECT_TRUE(WaitUntil([&] { return session.WmState(playing.window) == 1; }));
        EXPECT_TRUE(session.WaitForActiveWindow(playing.window));
        EXPECT_TRUE(session.IsViewable(playing.window));
        EXPECT_EQ(Splashes(session), 0);
        EXPECT_EQ(GameHosts(session).size(), 1u);
        EXPECT_TRUE(playing.program->IsRunning());
    }
}

int LastGamePageStatus(const std::string& site) {
    const std::string log = SiteGet(site, "/__control/requests");
    const std::regex record("\"path\": \"/game/play_gamecode\\.php\"[^}]*\"status\": ([0-9]+)");
    int status = 0;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), record);
         it != std::sregex_iterator(); ++it) {
        status = std::stoi((*it)[1]);
    }
    return status;
}

TEST(LauncherTest, CleaningTheCacheKeepsTheSignInAndWhatIsNotTheCaches) {
    GuiSession session({.tray = true});
    const std::string site = login_steps::StartSite(session);
    Playing playing = SignInAndPlay(session, site);
    ASSERT_NE(playing.window, 0u);
    Program& program = *playing.program;
    // The web cache folder holds the engine's files by now; add what a player's may hold.
    const std::string cache = session.CacheHome() + "/plexo/qv/web";
    const std::string outside = session.WorkDir() + "/outside.txt";
    testing_support::WriteFile(outside, "not the cache's");
    testing_support::RunCommand("mkdir -p " + testing_support::ShellQuote(cache + "/a/b") + " " +
                                testing_support::ShellQuote(cache + "/c"));
    for (const char* file :
         {"/a/x.bin", "/a/b/y.bin", "/c/desktop.ini", "/Desktop.INI", "/ro.bin"}) {
        testing_support::WriteFile(cache + file, "cached");
    }
    ASSERT_EQ(::chmod((cache + "/ro.bin").c_str(), 0444), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (cache + "/a/link").c_str()), 0);

    // Enough files that the overlay can be seen at work.
    testing_support::RunCommand(
        "python3 -c 'import os, sys\nfor d in range(40):\n    p = os.path.join(sys.argv[1], "
        "str(d))\n"
        "    os.makedirs(p)\n    for f in range(1000):\n        open(os.path.join(p, str(f)), "
        "\"w\").close()' " +
        testing_support::ShellQuote(cache + "/many"));

    const auto mark = program.Mark();
    const Rect window = *session.Geometry(playing.window);
    ClickCaptionButton(session, playing.window, 384, art::kClearCache);
    // The overlay covers the whole window while the worker runs: dark, with the spinner and
    // the text in its middle; then it goes.
    const auto overlay = session.FindWindow({.name = "^缓存清理中", .viewableOnly = true});
    ASSERT_TRUE(overlay);
    EXPECT_EQ(session.Geometry(*overlay), window);
    const Rgba corner = session.TakeScreenshot("overlay").Pixel(window.x + 20, window.y + 60);
    EXPECT_TRUE(corner.Near(Rgba{25, 25, 25}, 4)) << corner;
    ASSERT_TRUE(
        program.WaitForLine(std::regex("cache cleaning done"), 60s, gui_rig::Stream::Both, mark))
        << program.Stderr();
    EXPECT_TRUE(program.FindLine(
        std::regex("overlay shown at " + std::to_string(window.x) + "," + std::to_string(window.y) +
                   " " + std::to_string(window.width) + "x" + std::to_string(window.height)),
        gui_rig::Stream::Both, mark))
        << program.Stderr();
    EXPECT_TRUE(WaitUntil([&] {
        return session.FindWindows({.name = "^缓存清理中", .viewableOnly = true}).empty();
    })) << "the overlay is gone";

    // The debug lines of both passes.
    for (const char* line : {"\\*{7}第一次查找缓存:(缓存大小为:[0-9]+|未找到缓存)。\\*{12}",
                             "\\*{7}第二次查找缓存:(缓存大小为:[0-9]+|未找到缓存)。\\*{12}",
                             "临时文件夹路径为:.*/plexo/qv/web", "开始清理.*/plexo/qv/web文件夹",
                             "开始清理.*/plexo/qv/web/a/b文件夹"}) {
        EXPECT_TRUE(program.FindLine(std::regex(line), gui_rig::Stream::Both, mark)) << line;
    }
    // Only the desktop.ini files and their folders are left; the link's target is untouched.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(cache)) {
        left.push_back(entry.path().string().substr(cache.size()));
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"/Desktop.INI", "/c", "/c/desktop.ini"}));
    EXPECT_EQ(testing_support::ReadFile(outside), "not the cache's");

    // The game went on; reloaded, it is still signed in.
    EXPECT_EQ(GameHosts(session).size(), 1u);
    const int requests = GamePageRequests(site);
    ClickCaptionButton(session, playing.window, 448, art::kRefresh);
    // The reload's own request, answered with the page, not the "sign in first" one.
    ASSERT_TRUE(WaitUntil(
        [&] { return GamePageRequests(site) == requests + 1 && LastGamePageStatus(site) == 200; },
        20s));
    EXPECT_TRUE(WaitUntil(
        [&] { return session.TakeScreenshot().Pixel(600, 40).Near(kPageHeader, 8); }, 20s));
}

// The game page's frame rates (its "game-fps" beacons, sent from a timer every two seconds)
// since its latest visibility change, which made it state ("hidden" or "visible"); empty while
// the latest one is another or none came.
std::vector<double> FrameRatesSince(const std::string& site, const std::string& state) {
    const std::string log = SiteGet(site, "/__control/beacons");
    const std::regex record("\"event\": \"game-(fps|visibility)\", \"value\": \"([^\"]*)\"");
    std::vector<double> rates;
    std::string latest;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), record);
         it != std::sregex_iterator(); ++it) {
        if ((*it)[1] == "visibility") {
            latest = (*it)[2];
            rates.clear();
        } else {
            rates.push_back(std::stod((*it)[2]));
        }
    }
    return latest == state ? rates : std::vector<double>{};
}

TEST(LauncherTest, AGameOutOfSightDrawsNoFramesWhileItsTimersGoOnAndOnlyTheBossSilencesIt) {
    GuiSession session({.tray = true});
    const std::string site = login_steps::StartSite(session, "plain", {"--beacons"});
    Playing playing = SignInAndPlay(session, site);
    ASSERT_NE(playing.window, 0u);
    Program& program = *playing.program;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto rates = BeaconValues(site, "game-fps");
            return !rates.empty() && std::stod(rates.back()) > 5;
        },
        30s))
        << "the game animates";

    const struct {
        const char* name;
        std::function<void()> away;
        bool muted;
        std::function<void()> back;
        const char* key;  // typed into the page once it is back
    } ways[] = {
        {"boss key", [&] { session.Key("F10"); }, true, [&] { session.Key("F10"); }, "b"},
        {"minimise button",
         [&] { ClickCaptionButton(session, playing.window, 86, art::kWindowMinimize); }, false,
         [&] { ASSERT_TRUE(session.ActivateWindow(playing.window)); }, "m"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        auto mark = program.Mark();
        way.away();
        EXPECT_TRUE(program.WaitForLine(
            std::regex(std::string("game page hidden, muted: ") + (way.muted ? "1" : "0")), 30s,
            gui_rig::Stream::Both, mark))
            << program.Stderr();
        // The timer goes on reporting; from its second report on, the interval lies wholly
        // after the change, and no frame was drawn in it.
        std::vector<double> rates;
        ASSERT_TRUE(
            WaitUntil([&] { return (rates = FrameRatesSince(site, "hidden")).size() >= 3; }, 30s))
            << SiteGet(site, "/__control/beacons");
        EXPECT_EQ(rates[1], 0.0);
        EXPECT_EQ(rates[2], 0.0);

        mark = program.Mark();
        way.back();
        EXPECT_TRUE(program.WaitForLine(std::regex("game page shown, muted: 0"), 30s,
                                        gui_rig::Stream::Both, mark))
            << program.Stderr();
        ASSERT_TRUE(
            WaitUntil([&] { return (rates = FrameRatesSince(site, "visible")).size() >= 2; }, 30s))
            << SiteGet(site, "/__control/beacons");
        EXPECT_GT(rates[1], 5.0) << "drawing again";
        // The page has the keyboard again, as before.
        ASSERT_TRUE(session.ActivateWindow(playing.window));
        session.Key(way.key);
        EXPECT_TRUE(WaitUntil([&] {
            return SiteGet(site, "/__control/beacons")
                       .find(std::string("page-keydown-") + way.key) != std::string::npos;
        })) << SiteGet(site, "/__control/beacons");
    }
}

int AssetRequests(const std::string& site) {
    return CountMatches(SiteGet(site, "/__control/requests"),
                        std::regex("\"path\": \"/game/asset\\.js\""));
}

// The files named name under root, at any depth, links not followed.
std::vector<std::string> FilesNamed(const std::string& root, const std::string& name) {
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().filename() == name) {
            found.push_back(it->path().string());
        }
    }
    return found;
}

// Whether a file below folder holds text.
bool FolderHolds(const std::string& folder, const std::string& text) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error) &&
            testing_support::ReadFile(it->path().string()).find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Whether a file under a folder named "CacheStorage" below root holds text.
bool CacheStorageHolds(const std::string& root, const std::string& text) {
    for (const std::string& store : FilesNamed(root, "CacheStorage")) {
        if (FolderHolds(store, text)) {
            return true;
        }
    }
    return false;
}

// The hosts of the HSTS policies kept in an HSTS store of the engine below root.
std::string HstsHosts(const std::string& root) {
    std::string hosts;
    for (const std::string& store : FilesNamed(root, "hsts-storage.sqlite")) {
        hosts += testing_support::RunCommand(
                     "python3 -c 'import sqlite3, sys\n"
                     "for (h,) in sqlite3.connect(sys.argv[1]).execute(\"select host from "
                     "soup_hsts_policies\"): print(h)' " +
                     testing_support::ShellQuote(store))
                     .output;
    }
    return hosts;
}

TEST(LauncherTest, CleaningTheCacheEmptiesTheHttpCacheAndKeepsWhatPagesStored) {
    GuiSession session({.tray = true});
    // An earlier version kept the engine's HSTS store in the web cache folder; it held a policy
    // for localhost. No HTTPS that the engine trusts can be served here to make one, so the
    // HSTS state is shown by its store and what it holds.
    const std::string cache = session.CacheHome() + "/plexo/qv/web";
    testing_support::RunCommand("mkdir -p " + testing_support::ShellQuote(cache));
    testing_support::RunCommand(
        "python3 -c 'import sqlite3, sys, time\n"
        "db = sqlite3.connect(sys.argv[1])\n"
        "db.execute(\"CREATE TABLE soup_hsts_policies (id INTEGER PRIMARY KEY, host TEXT UNIQUE, "
        "max_age INTEGER, expiry INTEGER, include_subdomains INTEGER)\")\n"
        "db.execute(\"INSERT INTO soup_hsts_policies (host, max_age, expiry, include_subdomains) "
        "VALUES (?, ?, ?, 0)\", (\"localhost\", 31536000, int(time.time()) + 31536000))\n"
        "db.commit()' " +
        testing_support::ShellQuote(cache + "/hsts-storage.sqlite"));
    ASSERT_EQ(HstsHosts(cache), "localhost\n");

    const std::string site = login_steps::StartSite(session, "plain", {"--stores"});
    Playing playing = SignInAndPlay(session, site);
    ASSERT_NE(playing.window, 0u);
    Program& program = *playing.program;
    // The first load found nothing and stored everything.
    ASSERT_TRUE(WaitUntil([&] { return BeaconValues(site, "game-stores").size() == 1; }, 30s));
    EXPECT_EQ(BeaconValues(site, "game-stores").front(), "");
    const std::string all = "cookie,local,session,idb,cache";
    const auto reload = [&](std::size_t loads) {
        ClickCaptionButton(session, playing.window, 448, art::kRefresh);
        EXPECT_TRUE(
            WaitUntil([&] { return BeaconValues(site, "game-stores").size() == loads; }, 30s));
        const auto values = BeaconValues(site, "game-stores");
        return values.size() == loads ? values.back() : std::string("(no report)");
    };
    // Without a cleaning, the asset comes from the HTTP cache.
    EXPECT_EQ(reload(2), all);
    EXPECT_EQ(AssetRequests(site), 1);

    // The engine writes its cache records a moment after a load: the cleaning comes once the
    // asset's record is on disk, as a player's would.
    ASSERT_TRUE(WaitUntil([&] { return FolderHolds(cache, "/game/asset.js"); }, 20s))
        << "the asset never reached the disk cache";
    const auto mark = program.Mark();
    ClickCaptionButton(session, playing.window, 384, art::kClearCache);
    ASSERT_TRUE(
        program.WaitForLine(std::regex("cache cleaning done"), 60s, gui_rig::Stream::Both, mark))
        << program.Stderr();
    EXPECT_TRUE(std::filesystem::is_empty(cache))
        << "the web cache folder holds HTTP cache only, and this is left:\n"
        << testing_support::RunCommand("find " + testing_support::ShellQuote(cache)).output;

    // Every store but the HTTP cache is there, in the engine and on disk.
    EXPECT_EQ(reload(3), all);
    EXPECT_EQ(AssetRequests(site), 2) << "the HTTP cache was emptied";
    EXPECT_EQ(HstsHosts(session.DataHome()) + HstsHosts(session.CacheHome()), "localhost\n");
    EXPECT_TRUE(CacheStorageHolds(session.DataHome(), "/game/offline-asset") ||
                CacheStorageHolds(session.CacheHome(), "/game/offline-asset"));
    EXPECT_EQ(GameHosts(session).size(), 1u);
}

TEST(LauncherTest, WhatThePageStoredOnPurposeOutlivesClosingAndStartingTheLauncherAgain) {
    GuiSession session({.tray = true});
    const std::string site = login_steps::StartSite(session, "plain", {"--stores"});
    Playing first = SignInAndPlay(session, site);
    ASSERT_NE(first.window, 0u);
    ASSERT_TRUE(WaitUntil([&] { return BeaconValues(site, "game-stores").size() == 1; }, 30s));
    ASSERT_EQ(BeaconValues(site, "game-stores").front(), "");
    ClickCaptionButton(session, first.window, 28, art::kWindowClose);
    Answer(session, "关闭提示", /*ok=*/true);
    ASSERT_EQ(first.program->WaitExit(30s), 0) << first.program->Stderr();
    ASSERT_TRUE(WaitUntil([&] { return GameHosts(session).empty(); }, 10s));

    Playing second = SignInAndPlay(session, site);
    ASSERT_NE(second.window, 0u);
    ASSERT_TRUE(WaitUntil([&] { return BeaconValues(site, "game-stores").size() == 2; }, 30s));
    // Everything but the session storage, which ends with the session, as in a browser.
    EXPECT_EQ(BeaconValues(site, "game-stores").back(), "cookie,local,idb,cache");
}

TEST(LauncherTest, TwoCleaningsThatTheHostNeverAnswersGetAFolderPassEach) {
    GuiSession session({.tray = true, .trayInMiddle = true});
    const std::string site = login_steps::StartSite(session);
    Playing playing = SignInAndPlay(session, site);
    ASSERT_NE(playing.window, 0u);
    ASSERT_NE(playing.host, 0);
    Program& program = *playing.program;
    // A host that hangs: the messages asking it to clear its caches stay unanswered.
    ASSERT_EQ(::kill(playing.host, SIGSTOP), 0);
    const auto mark = program.Mark();
    ClickCaptionButton(session, playing.window, 384, art::kClearCache);
    ASSERT_TRUE(
        program.WaitForLine(std::regex("overlay shown at"), 10s, gui_rig::Stream::Both, mark));
    // The second start, from the tray menu's middle item, while the first still waits.
    const Point icon{640, 800 - 16};
    session.Click(icon, 3);
    std::vector<WindowId> menus;
    ASSERT_TRUE(WaitUntil([&] { return !(menus = PopupMenus(session)).empty(); }));
    const Rect menu = *session.Geometry(menus.front());
    session.Click({menu.x + 20, menu.y + menu.height / 2});
    const std::regex pass("临时文件夹路径为:");
    const auto passes = [&] {
        return CountMatches(program.Stderr().substr(mark.stderrBytes), pass);
    };
    EXPECT_TRUE(WaitUntil([&] { return passes() >= 2; }, 60s)) << program.Stderr();
    EXPECT_EQ(CountMatches(program.Stderr().substr(mark.stderrBytes),
                           std::regex("the game host did not answer the cache cleaning")),
              2);
    ::kill(playing.host, SIGCONT);
}

// What the page last reported of its own full screen: "1", "0", "refused", or empty before any.
std::string PageFullScreenReport(const std::string& site) {
    const std::string beacons = SiteGet(site, "/__control/beacons");
    const std::string name = "page-fullscreen-";
    const auto at = beacons.rfind(name);
    if (at == std::string::npos) {
        return {};
    }
    const auto start = at + name.size();
    return beacons.substr(start, beacons.find('"', start) - start);
}

// Asks for the page's full screen as a player would: a click into the game, then its key.
void EnterPageFullScreen(GuiSession& session, Point inGame) {
    session.Click(inGame);
    session.Key("f");
}

TEST(LauncherTest, ThePagesFullScreenIsTheLaunchersAndEveryWayOutLeavesBoth) {
    GuiSession session({.tray = true});
    const std::string site = login_steps::StartSite(session);
    Playing playing = SignInAndPlay(session, site);
    ASSERT_NE(playing.window, 0u);
    const WindowId window = playing.window;
    const Rect work = session.WorkArea();
    const auto leaveByWindowManager = [&] {
        session.X().SendRootMessage(
            window, "_NET_WM_STATE",
            {0, static_cast<long>(session.X().InternAtom("_NET_WM_STATE_FULLSCREEN")), 0, 1});
    };

    // The page's ways out (Escape, its own exitFullscreen on x), the launcher's key, and the
    // window manager's: each leaves both, back to the maximised window.
    const struct {
        const char* name;
        std::function<void()> leave;
    } ways[] = {
        {"Escape", [&] { session.Key("Escape"); }},
        {"exitFullscreen", [&] { session.Key("x"); }},
        {"the full-screen key", [&] { session.Key("F11"); }},
        {"the window manager", leaveByWindowManager},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        EnterPageFullScreen(session, {600, 400});
        ASSERT_TRUE(WaitUntil([&] {
            return IsFullScreen(session, window) &&
                   session.Geometry(window) == Rect{0, 0, 1280, 800};
        })) << SiteGet(site, "/__control/beacons");
        EXPECT_TRUE(WaitUntil([&] { return PageFullScreenReport(site) == "1"; }))
            << PageFullScreenReport(site);
        EXPECT_TRUE(WaitUntil([&] {
            return !session.TakeScreenshot().Pixel(600, 15).Near(kPageHeader, 8);
        })) << "no strip and no page header: the game fills the screen";

        way.leave();
        ASSERT_TRUE(WaitUntil(
            [&] { return !IsFullScreen(session, window) && session.Geometry(window) == work; }));
        EXPECT_TRUE(WaitUntil([&] { return PageFullScreenReport(site) == "0"; }))
            << PageFullScreenReport(site);
        EXPECT_TRUE(WaitUntil([&] {
            return session.TakeScreenshot().Pixel(work.x + 600, work.y + 40).Near(kPageHeader, 8);
        })) << "the page's header below the strip again";
    }

    // Hidden by the boss key and shown again, the window and the page still agree.
    EnterPageFullScreen(session, {600, 400});
    ASSERT_TRUE(WaitUntil([&] { return PageFullScreenReport(site) == "1"; }));
    ASSERT_TRUE(WaitUntil([&] { return session.Geometry(window) == Rect{0, 0, 1280, 800}; }));
    session.Key("F10");
    ASSERT_TRUE(WaitUntil([&] { return !session.IsViewable(window); }));
    session.Key("F10");
    ASSERT_TRUE(WaitUntil([&] { return session.IsViewable(window); }));
    EXPECT_TRUE(WaitUntil([&] {
        return IsFullScreen(session, window) && session.Geometry(window) == Rect{0, 0, 1280, 800};
    }));
    EXPECT_EQ(PageFullScreenReport(site), "1");
    ASSERT_TRUE(session.WaitForActiveWindow(window));
    session.Key("Escape");
    ASSERT_TRUE(WaitUntil([&] { return session.Geometry(window) == work; }));

    // From the restored window, the page's leave returns to the restored window.
    ClickCaptionButton(session, window, 57, art::kWindowRestore);
    ASSERT_TRUE(WaitUntil([&] { return session.Geometry(window)->width == 1000; }));
    const Rect restored = *session.Geometry(window);
    EnterPageFullScreen(session, {restored.x + 500, restored.y + 400});
    ASSERT_TRUE(WaitUntil([&] { return session.Geometry(window) == Rect{0, 0, 1280, 800}; }));
    session.Key("Escape");
    EXPECT_TRUE(WaitUntil([&] { return session.Geometry(window) == restored; }));
    EXPECT_TRUE(WaitUntil([&] { return PageFullScreenReport(site) == "0"; }));
}

}  // namespace
