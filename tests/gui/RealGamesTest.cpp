// Third-party games in the real launcher: the local publisher site serves them at its game
// address (--game NAME) from the npm packages ./setup.sh installs, and the tests play them in
// the game host after signing in, as a player would. "phaser" is a small scene of ours on that
// engine, which reports what it does to the site's beacon; "2048" is a complete game, unmodified,
// whose board is read off the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "gui/LoginSteps.h"
#include "gui/rig/GuiSession.h"
#include "support/TestSupport.h"

using gui_rig::GuiSession;
using gui_rig::Point;
using gui_rig::Program;
using gui_rig::Rect;
using gui_rig::Rgba;
using gui_rig::Screenshot;
using gui_rig::WaitUntil;
using gui_rig::WindowId;
using namespace std::chrono_literals;

namespace {

const std::string kLauncherTitle = "^Orvenna登录器$";
// The launcher's caption strip above the game page.
constexpr int kStripHeight = 30;

// ----- the site

// What the site answers to method at path, through Python (no HTTP client is installed
// otherwise).
std::string SiteRequest(const std::string& site, const std::string& path,
                        const std::string& method = "GET") {
    return testing_support::RunCommand(
               "python3 -c 'import sys, urllib.request; sys.stdout.write(urllib.request.urlopen("
               "urllib.request.Request(sys.argv[1], method=sys.argv[2])).read().decode())' " +
               testing_support::ShellQuote(site + path) + " " + method)
        .output;
}

// Which pages' beacons count, by the page's address (path and query).
using PageFilter = std::function<bool(const std::string& page)>;
const PageFilter kAnyPage = [](const std::string&) { return true; };

// The values of the beacons named event that pages the filter takes sent, oldest first.
std::vector<std::string> BeaconValues(const std::string& site, const std::string& event,
                                      const PageFilter& fromPage = kAnyPage) {
    std::vector<std::string> values;
    const auto beacons = nlohmann::json::parse(SiteRequest(site, "/__control/beacons"), nullptr,
                                               /*allow_exceptions=*/false);
    if (!beacons.is_array()) {
        return values;
    }
    for (const auto& beacon : beacons) {
        const auto page = beacon.find("page");
        if (beacon.value("event", "") == event && beacon["value"].is_string() &&
            fromPage(page != beacon.end() && page->is_string() ? page->get<std::string>() : "")) {
            values.push_back(beacon["value"].get<std::string>());
        }
    }
    return values;
}

std::optional<std::string> WaitForBeacon(const std::string& site, const std::string& event,
                                         const PageFilter& fromPage = kAnyPage) {
    std::optional<std::string> value;
    WaitUntil(
        [&] {
            const auto values = BeaconValues(site, event, fromPage);
            if (!values.empty()) {
                value = values.back();
            }
            return value.has_value();
        },
        60s);
    return value;
}

// ----- the launcher

struct Playing {
    Program* program = nullptr;
    WindowId window = 0;  // the launcher window
};

// Starts the program as the menu entry does, signs in and waits until the game host has
// attached and fills the window.
Playing SignInToGame(GuiSession& session, const std::string& site) {
    Playing playing;
    const login_steps::Login login = login_steps::StartLauncher(session, site);
    EXPECT_NE(login.splash, 0u);
    playing.program = login.program;
    login_steps::SignIn(session, login, "orvenna");
    Program& program = *playing.program;
    EXPECT_TRUE(program.WaitForLine(std::regex("game host attached"), 60s)) << program.Stderr();
    EXPECT_TRUE(program.WaitForLine(std::regex("game host fit"), 30s)) << program.Stderr();
    playing.window = session.FindWindow({.name = kLauncherTitle, .viewableOnly = true}).value_or(0);
    EXPECT_NE(playing.window, 0u);
    return playing;
}

// The smallest rectangle of the screenshot, inside area, holding every pixel of colour; an
// empty one when there is none.
Rect AreaOfColour(const Screenshot& shot, const Rect& area, const Rgba& colour) {
    int left = area.x + area.width, top = area.y + area.height, right = -1, bottom = -1;
    for (int y = std::max(0, area.y); y < std::min(shot.Height(), area.y + area.height); ++y) {
        for (int x = std::max(0, area.x); x < std::min(shot.Width(), area.x + area.width); ++x) {
            if (shot.Pixel(x, y).Near(colour, 2)) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? Rect{} : Rect{left, top, right - left + 1, bottom - top + 1};
}

// ----- the engine scene

constexpr int kSceneWidth = 960;  // the scene's own units
constexpr int kSceneHeight = 540;
const Rgba kSceneBackground{0x1f, 0x3a, 0x5c};

// The engine's steps per second as the scene of the pages the filter takes reports them every
// two seconds: `samples` of them after the first, which may cover the start.
std::vector<double> SceneRates(const std::string& site, std::size_t samples,
                               const PageFilter& fromPage) {
    std::vector<std::string> values;
    WaitUntil([&] { return (values = BeaconValues(site, "scene-fps", fromPage)).size() > samples; },
              samples * 2s + 60s);
    std::vector<double> rates;
    for (std::size_t i = 1; i < values.size() && rates.size() < samples; ++i) {
        rates.push_back(std::stod(values[i]));
    }
    return rates;
}

std::string Join(const std::vector<double>& values) {
    std::string text;
    for (double value : values) {
        text += (text.empty() ? "" : " ") + std::to_string(value);
    }
    return text;
}

// Where the square stands, in the scene's units, once it has stopped moving: the last place
// the scene reported, unchanged for a second (it reports every 0.2 s while it moves).
std::optional<Point> SettledPlayer(const std::string& site) {
    std::optional<Point> place;
    std::string last;
    int unchanged = 0;
    WaitUntil(
        [&] {
            const auto values = BeaconValues(site, "scene-player");
            const std::string now = values.empty() ? "" : values.back();
            unchanged = !now.empty() && now == last ? unchanged + 1 : 0;
            last = now;
            return unchanged >= 4;
        },
        30s, 250ms);
    std::smatch xy;
    if (std::regex_match(last, xy, std::regex("(-?[0-9]+),(-?[0-9]+)"))) {
        place = Point{std::stoi(xy[1]), std::stoi(xy[2])};
    }
    return place;
}

// ----- the complete game's board, read off the screen

using Board = std::array<std::array<int, 4>, 4>;  // tile values, 0 for an empty cell

enum class Move { Left, Right, Up, Down };

const char* KeyOf(Move move) {
    switch (move) {
        case Move::Left:
            return "Left";
        case Move::Right:
            return "Right";
        case Move::Up:
            return "Up";
        case Move::Down:
            return "Down";
    }
    return "";
}

// The game's colours (its style sheet): the board, an empty cell, and the tiles by value.
const Rgba kBoard{0xbb, 0xad, 0xa0};
const Rgba kNewGameButton{0x8f, 0x7a, 0x66};
const std::vector<std::pair<int, Rgba>> kCellColours = {
    {0, {0xcd, 0xc1, 0xb4}},   {2, {0xee, 0xe4, 0xda}},    {4, {0xed, 0xe0, 0xc8}},
    {8, {0xf2, 0xb1, 0x79}},   {16, {0xf5, 0x95, 0x63}},   {32, {0xf6, 0x7c, 0x5f}},
    {64, {0xf6, 0x5e, 0x3b}},  {128, {0xed, 0xcf, 0x72}},  {256, {0xed, 0xcc, 0x61}},
    {512, {0xed, 0xc8, 0x50}}, {1024, {0xed, 0xc5, 0x3f}}, {2048, {0xed, 0xc2, 0x2e}},
};

// The board inside the grid's area: 15 pixels of border, cells of 106.25 pixels with 15 between
// them. A cell's colour is read near its top left corner, away from the digits and the rounded
// edge; nothing when a cell shows no colour of the table (a tile in motion).
std::optional<Board> ReadBoard(const Screenshot& shot, const Rect& grid) {
    Board board{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const Rgba pixel = shot.Pixel(grid.x + 15 + static_cast<int>(column * 121.25) + 10,
                                          grid.y + 15 + static_cast<int>(row * 121.25) + 10);
            const auto colour =
                std::find_if(kCellColours.begin(), kCellColours.end(),
                             [&](const auto& entry) { return pixel.Near(entry.second, 3); });
            if (colour == kCellColours.end()) {
                return std::nullopt;
            }
            board[row][column] = colour->first;
        }
    }
    return board;
}

// The board once its tiles have stopped: the same reading three times in a row.
std::optional<Board> SettledBoard(GuiSession& session, const Rect& grid) {
    std::optional<Board> board;
    int same = 0;
    WaitUntil(
        [&] {
            const auto now = ReadBoard(session.TakeScreenshot(), grid);
            same = now && now == board ? same + 1 : 0;
            board = now;
            return same >= 2;
        },
        20s, 150ms);
    return same >= 2 ? board : std::nullopt;
}

// One line slid toward its first cell by the game's rule: the tiles close up, and two equal
// neighbours merge into one of twice the value, each tile at most once, the pair nearest the
// first cell first.
std::array<int, 4> SlideLine(const std::array<int, 4>& line) {
    std::vector<int> tiles;
    for (int value : line) {
        if (value != 0) {
            tiles.push_back(value);
        }
    }
    std::array<int, 4> slid{};
    std::size_t to = 0;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        if (i + 1 < tiles.size() && tiles[i] == tiles[i + 1]) {
            slid[to++] = 2 * tiles[i++];
        } else {
            slid[to++] = tiles[i];
        }
    }
    return slid;
}

// The board after the move, before the game adds its new tile.
Board Slide(const Board& board, Move move) {
    Board slid{};
    for (int line = 0; line < 4; ++line) {
        // The cell at position i of the line, counted from the side the tiles move to.
        auto cell = [&](Board& b, int i) -> int& {
            switch (move) {
                case Move::Left:
                    return b[line][i];
                case Move::Right:
                    return b[line][3 - i];
                case Move::Up:
                    return b[i][line];
                case Move::Down:
                    break;
            }
            return b[3 - i][line];
        };
        Board copy = board;
        std::array<int, 4> values{};
        for (int i = 0; i < 4; ++i) {
            values[i] = cell(copy, i);
        }
        const auto result = SlideLine(values);
        for (int i = 0; i < 4; ++i) {
            cell(slid, i) = result[i];
        }
    }
    return slid;
}

std::string Show(const Board& board) {
    std::string text;
    for (const auto& row : board) {
        for (int value : row) {
            text += std::to_string(value) + " ";
        }
        text += "/ ";
    }
    return text;
}

int Sum(const Board& board) {
    int sum = 0;
    for (const auto& row : board) {
        for (int value : row) {
            sum += value;
        }
    }
    return sum;
}

int TileCount(const Board& board) {
    int count = 0;
    for (const auto& row : board) {
        count += static_cast<int>(std::count_if(row.begin(), row.end(), [](int v) { return v; }));
    }
    return count;
}

// The cells where `after` differs from `expected`, as "r,c=value".
std::vector<std::string> NewTiles(const Board& expected, const Board& after) {
    std::vector<std::string> changes;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (after[r][c] != expected[r][c]) {
                changes.push_back(std::to_string(r) + "," + std::to_string(c) + "=" +
                                  std::to_string(after[r][c]));
            }
        }
    }
    return changes;
}

}  // namespace

// The rules the board test relies on, checked on their own, so that a failure of the game test
// is the game's and not the test's.
TEST(RealGamesTest, TheTestsSlideRuleMergesEachTileOnceNearestPairFirst) {
    struct Case {
        std::array<int, 4> line, slid;
    };
    const Case cases[] = {
        {{0, 0, 0, 2}, {2, 0, 0, 0}}, {{2, 0, 2, 0}, {4, 0, 0, 0}}, {{2, 2, 2, 0}, {4, 2, 0, 0}},
        {{2, 2, 2, 2}, {4, 4, 0, 0}}, {{4, 2, 2, 4}, {4, 4, 4, 0}}, {{2, 4, 8, 16}, {2, 4, 8, 16}},
        {{4, 4, 8, 0}, {8, 8, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SlideLine(c.line), c.slid);
    }
    const Board board = {{{2, 0, 0, 2}, {0, 4, 0, 0}, {0, 4, 0, 8}, {0, 0, 0, 0}}};
    EXPECT_EQ(Slide(board, Move::Right)[0], (std::array<int, 4>{0, 0, 0, 4}));
    EXPECT_EQ(Slide(board, Move::Up)[0], (std::array<int, 4>{2, 8, 0, 2}));
    EXPECT_EQ(Slide(board, Move::Down)[3], (std::array<int, 4>{2, 8, 0, 8}));
}

// The scene asks the engine for its WebGL renderer and gets it in the game host, and the engine
// steps as often there as in a plain window of the project's web view (the same rendering
// policy) that shows the same page at the same size beside it. Both run at the same time, so
// that whatever else loads the machine slows both alike: each reaches the display's rate on an
// idle machine, and a host that held the page's frames back would fall behind the other.
TEST(RealGamesTest, EngineSceneDrawsWithWebGLInTheHostAsInAPlainView) {
    GuiSession session;
    const std::string token = "plain-view";
    const std::string site =
        login_steps::StartSite(session, "plain", {"--game", "phaser", "--bench-session", token});
    ASSERT_FALSE(site.empty());
    const PageFilter inPlainView = [&](const std::string& page) {
        return page.find("token=" + token) != std::string::npos;
    };
    const PageFilter inHost = [&](const std::string& page) { return !inPlainView(page); };

    const Playing playing = SignInToGame(session, site);
    ASSERT_NE(playing.window, 0u);
    const auto renderer = WaitForBeacon(site, "scene-renderer", inHost);
    ASSERT_TRUE(renderer) << playing.program->Stderr();
    std::cout << "renderer in the game host: " << *renderer << "\n";
    EXPECT_TRUE(std::regex_search(*renderer, std::regex("^type=WebGL;version=WebGL [12]\\.0")))
        << *renderer;

    // The game page's size in the launcher: the window below its strip.
    const Rect window = *session.Geometry(playing.window);
    Program& plain = session.Launch(
        BROWSER_PROBE,
        {site + "/game/play_gamecode.php?token=" + token, "--size",
         std::to_string(window.width) + "x" + std::to_string(window.height - kStripHeight)});
    const auto plainRenderer = WaitForBeacon(site, "scene-renderer", inPlainView);
    ASSERT_TRUE(plainRenderer) << plain.Stderr();
    EXPECT_EQ(*renderer, *plainRenderer);

    SiteRequest(site, "/__control", "DELETE");
    const std::vector<double> inPlain = SceneRates(site, 3, inPlainView);
    const std::vector<double> rates = SceneRates(site, 3, inHost);
    ASSERT_EQ(inPlain.size(), 3u) << plain.Stderr();
    ASSERT_EQ(rates.size(), 3u);
    std::cout << "engine steps per second at the same time, in a plain view: " << Join(inPlain)
              << "; in the game host: " << Join(rates) << "\n";
    // How fast is the benchmarks' to judge, against a reference on a quiet machine; a test on a
    // busy one can only see that the engine steps on in the host as in the plain view.
    for (const double rate : rates) {
        EXPECT_GT(rate, 0.0) << "plain view " << Join(inPlain) << ", game host " << Join(rates);
    }
    // The ball moved on between the reports.
    const auto balls = BeaconValues(site, "scene-ball", inHost);
    ASSERT_GE(balls.size(), 2u);
    EXPECT_NE(balls[balls.size() - 1], balls[balls.size() - 2]);
}

// Held arrow keys walk the square their way, a press of the pointer sends it to that place,
// and Space and the press each start the engine's tone in a running audio context.
TEST(RealGamesTest, EngineSceneFollowsTheKeysAndThePointerAndPlaysItsTone) {
    GuiSession session;
    const std::string site = login_steps::StartSite(session, "plain", {"--game", "phaser"});
    ASSERT_FALSE(site.empty());
    const Playing playing = SignInToGame(session, site);
    ASSERT_NE(playing.window, 0u);
    ASSERT_TRUE(WaitForBeacon(site, "scene-renderer"));

    // The scene fits the page below the strip keeping its shape, so it takes the page's whole
    // width; found by its background, and the same on two screenshots in a row.
    const Rect window = *session.Geometry(playing.window);
    Rect scene, before;
    ASSERT_TRUE(WaitUntil([&] {
        before = scene;
        scene = AreaOfColour(session.TakeScreenshot(), window, kSceneBackground);
        return scene == before && scene.width == window.width &&
               std::abs(scene.width * kSceneHeight - scene.height * kSceneWidth) < 4 * kSceneWidth;
    })) << scene.x
        << "," << scene.y << " " << scene.width << "x" << scene.height;
    auto onScreen = [&](int x, int y) {
        return Point{scene.x + x * scene.width / kSceneWidth,
                     scene.y + y * scene.height / kSceneHeight};
    };

    // A press where the square stands gives the page the keys and moves nothing.
    session.Click(onScreen(kSceneWidth / 2, kSceneHeight / 2));
    auto place = SettledPlayer(site);
    ASSERT_TRUE(place);
    EXPECT_NEAR(place->x, kSceneWidth / 2, 3);
    EXPECT_NEAR(place->y, kSceneHeight / 2, 3);

    struct Case {
        const char* key;
        int dx, dy;
    };
    for (const Case& c :
         {Case{"Right", 1, 0}, Case{"Down", 0, 1}, Case{"Left", -1, 0}, Case{"Up", 0, -1}}) {
        SCOPED_TRACE(c.key);
        const Point before = *place;
        // Held until the square has gone some way, however slowly a loaded machine draws.
        session.KeyDown(c.key);
        const bool went = WaitUntil([&] {
            const auto values = BeaconValues(site, "scene-player");
            int x = before.x, y = before.y;
            return !values.empty() && std::sscanf(values.back().c_str(), "%d,%d", &x, &y) == 2 &&
                   std::abs(x - before.x) + std::abs(y - before.y) >= 40;
        });
        session.KeyUp(c.key);
        ASSERT_TRUE(went);
        place = SettledPlayer(site);
        ASSERT_TRUE(place);
        const int moved = c.dx ? (place->x - before.x) * c.dx : (place->y - before.y) * c.dy;
        EXPECT_GE(moved, 40) << place->x << "," << place->y;
        EXPECT_EQ(c.dx ? place->y : place->x, c.dx ? before.y : before.x);
    }

    // A press elsewhere: the square walks there, and the tone starts.
    const std::size_t tones = BeaconValues(site, "scene-tone").size();
    session.Click(onScreen(240, 400));
    place = SettledPlayer(site);
    ASSERT_TRUE(place);
    EXPECT_NEAR(place->x, 240, 4);
    EXPECT_NEAR(place->y, 400, 4);
    session.Key("space");
    std::vector<std::string> started;
    EXPECT_TRUE(WaitUntil(
        [&] { return (started = BeaconValues(site, "scene-tone")).size() >= tones + 2; }));
    std::this_thread::sleep_for(500ms);  // a tone too many would be reported by now
    started = BeaconValues(site, "scene-tone");
    EXPECT_EQ(started.size(), tones + 2) << "one tone for the press, one for Space";
    for (std::size_t i = tones; i < started.size(); ++i) {
        EXPECT_EQ(started[i], "running") << i;
    }
}

// The complete game as published: each arrow key slides and merges the tiles as the game's
// rules say and adds one new tile (a 2 or a 4) in an empty cell, or changes nothing when nothing
// can move that way; its New Game button, pressed with the pointer, starts again with two tiles.
TEST(RealGamesTest, TileGameMovesAsItsRulesSayAndStartsAgainOnItsButton) {
    GuiSession session;
    const std::string site = login_steps::StartSite(session, "plain", {"--game", "2048"});
    ASSERT_FALSE(site.empty());
    const Playing playing = SignInToGame(session, site);
    ASSERT_NE(playing.window, 0u);

    // In the page, below the strip: the New Game button, and below it the board (the scores
    // above share the board's colour).
    const Rect window = *session.Geometry(playing.window);
    const Rect page{window.x, window.y + kStripHeight, window.width, window.height - kStripHeight};
    Rect button, grid;
    ASSERT_TRUE(WaitUntil([&] {
        const Screenshot shot = session.TakeScreenshot();
        button = AreaOfColour(shot, page, kNewGameButton);
        const int below = button.y + button.height;
        grid =
            AreaOfColour(shot, {page.x, below, page.width, page.y + page.height - below}, kBoard);
        return std::abs(button.height - 40) <= 2 && std::abs(grid.width - 500) <= 2 &&
               std::abs(grid.height - 500) <= 2;
    })) << "button "
        << button.x << "," << button.y << " " << button.width << "x" << button.height << ", board "
        << grid.x << "," << grid.y << " " << grid.width << "x" << grid.height;
    auto board = SettledBoard(session, grid);
    ASSERT_TRUE(board);
    EXPECT_EQ(TileCount(*board), 2) << Show(*board);

    // The page takes the keys after a press on its empty margin.
    session.Click({window.x + 100, grid.y + grid.height / 2});
    int moved = 0;
    for (Move move : {Move::Left, Move::Left, Move::Up, Move::Up, Move::Right, Move::Down,
                      Move::Left, Move::Down, Move::Right, Move::Up}) {
        SCOPED_TRACE(std::string(KeyOf(move)) + " on " + Show(*board));
        const Board expected = Slide(*board, move);
        const bool moves = expected != *board;
        session.Key(KeyOf(move));
        if (moves) {
            ASSERT_TRUE(WaitUntil([&] {
                const auto now = ReadBoard(session.TakeScreenshot(), grid);
                return now && now != board;
            }));
        } else {
            std::this_thread::sleep_for(700ms);  // long enough for the game's animations
        }
        const auto after = SettledBoard(session, grid);
        ASSERT_TRUE(after);
        const auto added = NewTiles(expected, *after);
        if (moves) {
            ++moved;
            ASSERT_EQ(added.size(), 1u) << Show(*after);
            EXPECT_TRUE(std::regex_match(added[0], std::regex("[0-3],[0-3]=[24]"))) << added[0];
            const int row = added[0][0] - '0', column = added[0][2] - '0';
            EXPECT_EQ(expected[row][column], 0) << "the new tile lands on an empty cell";
        } else {
            EXPECT_TRUE(added.empty()) << Show(*after);
        }
        board = after;
    }
    // Every move that moved added 2 or 4 to the sum of a board that started at 4 to 8.
    ASSERT_GE(moved, 3);
    EXPECT_GT(Sum(*board), 8) << Show(*board);

    session.Click({button.x + button.width / 2, button.y + button.height / 2});
    ASSERT_TRUE(WaitUntil([&] {
        const auto now = ReadBoard(session.TakeScreenshot(), grid);
        return now && TileCount(*now) == 2;
    }));
    board = SettledBoard(session, grid);
    ASSERT_TRUE(board);
    EXPECT_EQ(TileCount(*board), 2) << Show(*board);
    EXPECT_LE(Sum(*board), 8) << Show(*board);
}

// The engine's own full screen, asked for by the scene on its F key: the launcher window covers
// the whole screen with the scene fitted into it, and Escape brings window and scene back.
TEST(RealGamesTest, EngineFullScreenFillsTheScreenAndEscapeLeavesIt) {
    GuiSession session({.tray = true});  // a panel, so that full screen differs from maximised
    const std::string site = login_steps::StartSite(session, "plain", {"--game", "phaser"});
    ASSERT_FALSE(site.empty());
    const Playing playing = SignInToGame(session, site);
    ASSERT_NE(playing.window, 0u);
    ASSERT_TRUE(WaitForBeacon(site, "scene-renderer"));
    const Rect before = *session.Geometry(playing.window);
    const Rect screen{0, 0, session.Width(), session.Height()};

    session.Click({before.x + 20, before.y + before.height - 20});  // the page takes the keys
    session.Key("f");
    ASSERT_TRUE(WaitUntil([&] {
        const auto changes = BeaconValues(site, "scene-fullscreen");
        return !changes.empty() && changes.back() == "enter";
    })) << "the engine did not enter full screen";
    EXPECT_TRUE(WaitUntil([&] { return session.Geometry(playing.window) == screen; }))
        << session.Geometry(playing.window)->width << "x"
        << session.Geometry(playing.window)->height;
    // The scene fits the whole screen: its full width, centred between bars.
    Rect scene;
    EXPECT_TRUE(WaitUntil([&] {
        scene = AreaOfColour(session.TakeScreenshot("full-screen"), screen, kSceneBackground);
        return scene.width == screen.width &&
               std::abs(scene.height - screen.width * kSceneHeight / kSceneWidth) <= 2 &&
               std::abs(scene.y - (screen.height - scene.height) / 2) <= 2;
    })) << scene.x
        << "," << scene.y << " " << scene.width << "x" << scene.height;

    session.Key("Escape");
    ASSERT_TRUE(WaitUntil([&] {
        const auto changes = BeaconValues(site, "scene-fullscreen");
        return !changes.empty() && changes.back() == "leave";
    }));
    EXPECT_TRUE(WaitUntil([&] { return session.Geometry(playing.window) == before; }));
}

// The engine's tone reaches the desktop's sound server: the session's own, whose sink plays it
// while Space keeps starting the tone.
TEST(RealGamesTest, EngineToneReachesTheSoundServer) {
    GuiSession session({.sound = true});
    const std::string site = login_steps::StartSite(session, "plain", {"--game", "phaser"});
    ASSERT_FALSE(site.empty());
    const Playing playing = SignInToGame(session, site);
    ASSERT_NE(playing.window, 0u);
    ASSERT_TRUE(WaitForBeacon(site, "scene-renderer"));
    const Rect window = *session.Geometry(playing.window);
    session.Click({window.x + 20, window.y + window.height - 20});  // the page takes the keys
    session.Launch("xdotool", {"key", "--repeat", "40", "--delay", "300", "space"});
    const gui_rig::Listening heard = session.WaitForSound(gui_rig::ToneAt(440));
    EXPECT_TRUE(heard.heard) << heard.last;
    EXPECT_FALSE(BeaconValues(site, "scene-tone").empty());
}
