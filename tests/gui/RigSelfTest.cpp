// The GUI test rig against real X programs: its desktop, the programs it starts, what it reads
// from the screen, the input it sends, and that nothing of a session outlives it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gui/rig/GuiSession.h"
#include "support/TestSupport.h"

using namespace gui_rig;
using testing_support::ReadFile;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

std::map<std::string, std::string> ParseAssignments(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return values;
}

// One event as xev prints it: a block of lines that starts with "<Type> event,".
struct XevEvent {
    std::string type;
    Point root;
    std::string state;
    int button = 0;
    std::string text;  // what XLookupString gave, for key events
};

std::vector<XevEvent> ParseXev(const std::string& output) {
    static const std::regex header(R"(^(\w+) event,)");
    static const std::regex rootAt(R"(root:\((-?\d+),(-?\d+)\))");
    static const std::regex state(R"(state (0x[0-9a-f]+))");
    static const std::regex button(R"(button (\d+))");
    static const std::regex lookup(R"(XLookupString gives (\d+) bytes: (\(.*\) )?"(.*)\"$)");
    std::vector<XevEvent> events;
    std::istringstream lines(output);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, m, header)) {
            events.push_back({m[1]});
        }
        if (events.empty()) {
            continue;
        }
        XevEvent& event = events.back();
        if (std::regex_search(line, m, rootAt)) {
            event.root = {std::stoi(m[1]), std::stoi(m[2])};
        }
        if (std::regex_search(line, m, state)) {
            event.state = m[1];
        }
        if (std::regex_search(line, m, button)) {
            event.button = std::stoi(m[1]);
        }
        if (std::regex_search(line, m, lookup) && std::stoi(m[1]) > 0) {
            event.text = m[3];
        }
    }
    return events;
}

std::string TypedText(const std::vector<XevEvent>& events) {
    std::string typed;
    for (const XevEvent& event : events) {
        if (event.type == "KeyPress") {
            typed += event.text;
        }
    }
    return typed;
}

// The leaf windows below w, in screen coordinates.
std::vector<Rect> LeafAreas(GuiSession& session, WindowId w) {
    std::vector<Rect> leaves;
    std::vector<WindowId> pending = session.X().Children(w);
    while (!pending.empty()) {
        const WindowId child = pending.back();
        pending.pop_back();
        const auto grandChildren = session.X().Children(child);
        if (grandChildren.empty()) {
            if (auto area = session.Geometry(child)) {
                leaves.push_back(*area);
            }
        }
        pending.insert(pending.end(), grandChildren.begin(), grandChildren.end());
    }
    return leaves;
}

// xmessage's buttons: the leaf widgets of its lowest row, left to right.
std::vector<Rect> XmessageButtons(GuiSession& session, WindowId w) {
    std::vector<Rect> leaves = LeafAreas(session, w);
    int lowest = 0;
    for (const Rect& r : leaves) {
        lowest = std::max(lowest, r.y);
    }
    std::vector<Rect> buttons;
    std::copy_if(leaves.begin(), leaves.end(), std::back_inserter(buttons),
                 [lowest](const Rect& r) { return r.y == lowest; });
    std::sort(buttons.begin(), buttons.end(),
              [](const Rect& a, const Rect& b) { return a.x < b.x; });
    return buttons;
}

// A process seen once: gone means no process with its pid and start time is left, not even a
// zombie waiting for its parent.
bool FullyGone(const ProcessInfo& p) {
    const auto now = ReadProcess(p.pid);
    return !now || now->startTime != p.startTime;
}

std::string Describe(const ProcessInfo& p) {
    std::string text = std::to_string(p.pid) + " (" + p.state + ")";
    for (const std::string& arg : p.argv) {
        text += " " + arg;
    }
    return text;
}

// --- the desktop

TEST(GuiSessionTest, BringsUpAScreenWithARunningWindowManager) {
    GuiSession session;
    EXPECT_TRUE(std::regex_match(session.Display(), std::regex(":[0-9]+")));
    EXPECT_EQ(session.Geometry(session.Root()), (Rect{0, 0, 1280, 800}));
    const auto check = session.NumberProperty(session.Root(), "_NET_SUPPORTING_WM_CHECK");
    ASSERT_TRUE(check && check->size() == 1);
    EXPECT_EQ(session.WindowName(static_cast<WindowId>(check->front())), "Openbox");
    // Neither a tray nor a compositor unless asked for.
    EXPECT_EQ(session.SelectionOwner("_NET_SYSTEM_TRAY_S0"), 0UL);
    EXPECT_EQ(session.SelectionOwner("_NET_WM_CM_S0"), 0UL);
    EXPECT_EQ(session.DesktopPids().size(), 2U);
}

TEST(GuiSessionTest, TrayAndCompositorOptionsBringUpTheirSelectionOwners) {
    struct Case {
        GuiOptions options;
        std::vector<std::string> selections;  // owned, in the order of the desktop pids after
                                              // Xvfb and openbox
    };
    const Case cases[] = {
        {{.tray = true}, {"_NET_SYSTEM_TRAY_S0"}},
        {{.compositor = true}, {"_NET_WM_CM_S0"}},
        {{.tray = true, .compositor = true}, {"_NET_SYSTEM_TRAY_S0", "_NET_WM_CM_S0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selections.back() + (c.selections.size() > 1 ? " and the tray" : ""));
        GuiSession session(c.options);
        const std::vector<pid_t> desktop = session.DesktopPids();
        ASSERT_EQ(desktop.size(), 2 + c.selections.size());
        for (const std::string selection : {"_NET_SYSTEM_TRAY_S0", "_NET_WM_CM_S0"}) {
            const bool wanted = std::count(c.selections.begin(), c.selections.end(), selection);
            EXPECT_EQ(session.SelectionOwner(selection) != 0, wanted) << selection;
        }
        // Each owner is the process started for it: ending that process frees the selection.
        for (std::size_t i = 0; i < c.selections.size(); ++i) {
            ::kill(desktop[2 + i], SIGTERM);
            EXPECT_TRUE(WaitUntil([&] { return session.SelectionOwner(c.selections[i]) == 0; }))
                << c.selections[i];
        }
    }
}

TEST(GuiSessionTest, TwoSessionsAtOnceHaveTheirOwnDisplaysAndHomes) {
    GuiSession first;
    GuiSession second;
    EXPECT_NE(first.Display(), second.Display());
    EXPECT_NE(first.Home(), second.Home());
    first.Launch("xmessage", {"-name", "only-in-first", "first"});
    ASSERT_TRUE(first.FindWindow({.className = "only-in-first", .viewableOnly = true}));
    EXPECT_TRUE(second.FindWindows({.className = "only-in-first"}).empty());
}

// --- programs, their environment and their output

TEST(GuiProgramTest, ProgramsGetTheSessionsFoldersAndEnvironment) {
    // What the test process has must not leak to a Wayland display, another locale or a bus.
    ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-7");
    ScopedEnv locale("LC_ALL", "de_DE.UTF-8");
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/outside");
    GuiSession session;
    Program& env = session.Launch(
        "env", {}, {{"ORVENNA_PUBLISHER", "http://127.0.0.1:9"}, {"NO_AT_BRIDGE", std::nullopt}});
    ASSERT_EQ(env.WaitExit(), 0);
    const auto vars = ParseAssignments(env.Stdout());
    const std::map<std::string, std::string> expected = {
        {"DISPLAY", session.Display()},
        {"HOME", session.Home()},
        {"XDG_DATA_HOME", session.Home() + "/.local/share"},
        {"XDG_CONFIG_HOME", session.Home() + "/.config"},
        {"XDG_CACHE_HOME", session.Home() + "/.cache"},
        {"XDG_RUNTIME_DIR", session.RuntimeDir()},
        {"GDK_BACKEND", "x11"},
        {"GSETTINGS_BACKEND", "memory"},
        {"LANG", "C.UTF-8"},
        {"G_MESSAGES_DEBUG", "Orvenna"},
        {"ORVENNA_PUBLISHER", "http://127.0.0.1:9"},
    };
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(vars.count(name) ? vars.at(name) : "<unset>", value) << name;
    }
    for (const char* name : {"WAYLAND_DISPLAY", "LC_ALL", "NO_AT_BRIDGE"}) {
        EXPECT_EQ(vars.count(name), 0U) << name;
    }
    EXPECT_NE(vars.at("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/nonexistent/outside");

    // Without extras NO_AT_BRIDGE is there.
    Program& plain = session.Launch("env");
    ASSERT_EQ(plain.WaitExit(), 0);
    EXPECT_EQ(ParseAssignments(plain.Stdout())["NO_AT_BRIDGE"], "1");

    // GLib finds every folder there, the desktop included, and accepts the runtime folder.
    Program& glib = session.Launch(GLIB_FOLDER_PROBE);
    ASSERT_EQ(glib.WaitExit(), 0);
    const auto folders = ParseAssignments(glib.Stdout());
    EXPECT_EQ(folders.at("home"), session.Home());
    EXPECT_EQ(folders.at("data"), session.DataHome());
    EXPECT_EQ(folders.at("config"), session.ConfigHome());
    EXPECT_EQ(folders.at("cache"), session.CacheHome());
    EXPECT_EQ(folders.at("runtime"), session.RuntimeDir());
    EXPECT_EQ(folders.at("desktop"), session.DesktopDir());
    EXPECT_EQ(glib.Stderr(), "");
    struct stat info {};
    ASSERT_EQ(::stat(session.RuntimeDir().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700U);
    EXPECT_TRUE(std::filesystem::is_directory(session.DesktopDir()));
}

TEST(GuiProgramTest, LaunchRawGivesTheExactArgumentVector) {
    GuiSession session;
    const std::string out = session.WorkDir() + "/argv";
    for (const std::string line : {"-u /home/u/.local/share/plexo/qv/orvenna",
                                   "\"/opt/or venna\" -frameWnd=4194307 -gameurl=http://h/?a=1"}) {
        SCOPED_TRACE(line);
        Program& probe = session.LaunchRaw(ARGV_PROBE, line, {{"ARGV_PROBE_OUT", out}});
        ASSERT_EQ(probe.WaitExit(), 0);
        EXPECT_EQ(ReadFile(out), line + '\0');
    }
    Program& normal = session.Launch(ARGV_PROBE, {"a b", "c"}, {{"ARGV_PROBE_OUT", out}});
    ASSERT_EQ(normal.WaitExit(), 0);
    EXPECT_EQ(ReadFile(out), std::string(ARGV_PROBE) + '\0' + "a b" + '\0' + "c" + '\0');
    EXPECT_THROW(session.Launch(session.WorkDir() + "/no-such-program"), std::runtime_error);
    EXPECT_THROW(session.Launch("no-such-program-in-path"), std::runtime_error);
}

TEST(GuiProgramTest, CapturesBothStreamsAndReportsHowTheProgramEnded) {
    GuiSession session;
    Program& app = session.Launch(
        "sh", {"-c",
               "echo out-1; echo err-1 >&2; echo ready; "
               "while [ ! -e go ]; do sleep 0.05; done; echo ready again >&2; exit 7"});
    ASSERT_EQ(app.WaitForLine(std::regex("^ready")), "ready");
    // Only what follows a mark counts for a search from it.
    const OutputMark mark = app.Mark();
    EXPECT_FALSE(app.FindLine(std::regex("ready"), Stream::Both, mark));
    EXPECT_TRUE(app.IsRunning());
    EXPECT_EQ(app.WaitExit(100ms), std::nullopt);
    WriteFile(session.Home() + "/go", "");
    EXPECT_EQ(app.WaitForLine(std::regex("ready"), 30s, Stream::Both, mark), "ready again");
    EXPECT_EQ(app.WaitExit(), 7);
    EXPECT_FALSE(app.IsRunning());
    EXPECT_EQ(app.Stdout(), "out-1\nready\n");
    EXPECT_EQ(app.Stderr(), "err-1\nready again\n");
    EXPECT_TRUE(app.FindLine(std::regex("err-1"), Stream::Stderr));
    EXPECT_FALSE(app.FindLine(std::regex("err-1"), Stream::Stdout));
    EXPECT_FALSE(app.FindLine(std::regex("out-1"), Stream::Stderr));

    // A last line without its line end counts once the program has ended.
    Program& partial = session.Launch("sh", {"-c", "printf 'no line end'"});
    ASSERT_EQ(partial.WaitExit(), 0);
    EXPECT_EQ(partial.FindLine(std::regex("line end$")), "no line end");

    // A signal's end is 128 + its number, as a shell reports it.
    Program& killed = session.Launch("sh", {"-c", "kill -TERM $$"});
    EXPECT_EQ(killed.WaitExit(), 128 + SIGTERM);
}

TEST(GuiProgramTest, AdoptsAProcessAProgramLeftBehind) {
    GuiSession session;
    // The program starts a copy of something that outlives it and writes to its output.
    Program& parent = session.Launch(
        "sh", {"-c",
               "sh -c 'while [ ! -e go ]; do sleep 0.05; done; echo copy done; exit 5' & "
               "echo started $!"});
    ASSERT_EQ(parent.WaitExit(), 0);
    const auto started = parent.WaitForLine(std::regex("^started [0-9]+$"));
    ASSERT_TRUE(started);
    const pid_t copy = std::stoi(started->substr(8));
    // The orphan came to the test process, its subreaper.
    ASSERT_TRUE(WaitUntil([&] {
        const auto info = ReadProcess(copy);
        return info && info->ppid == ::getpid();
    }));
    const auto processes = session.Processes();
    EXPECT_TRUE(std::any_of(processes.begin(), processes.end(),
                            [copy](const ProcessInfo& p) { return p.pid == copy; }));
    Program& adopted = session.Adopt(copy);
    EXPECT_EQ(adopted.StdoutPath(), parent.StdoutPath());
    EXPECT_TRUE(adopted.IsRunning());
    WriteFile(session.Home() + "/go", "");
    EXPECT_EQ(adopted.WaitExit(), 5);
    EXPECT_TRUE(parent.WaitForLine(std::regex("^copy done$")));
}

// --- windows and the screen

TEST(GuiWindowTest, FindsAWindowWhoseGeometryMatchesItsPixels) {
    const Rgba color{255, 32, 0};
    for (const bool compositor : {false, true}) {
        SCOPED_TRACE(compositor ? "with a compositor" : "without a compositor");
        GuiSession session({.compositor = compositor});
        const Screenshot before = session.TakeScreenshot("before");
        Program& display = session.Launch("display", {"-size", "200x150", "xc:#ff2000"});
        const auto window = session.FindWindow({.name = "^ImageMagick: ", .viewableOnly = true});
        ASSERT_TRUE(window);
        ASSERT_TRUE(display.IsRunning());
        // display maps its window a pixel wider and taller than the image and shrinks it to
        // the image's size only after the window manager has framed and shown it: a viewable
        // window may still change its size, so the geometry counts once it is the image's.
        std::optional<Rect> area;
        EXPECT_TRUE(WaitUntil([&] {
            area = session.Geometry(*window);
            return area && area->width == 200 && area->height == 150;
        })) << (area ? std::to_string(area->width) + "x" + std::to_string(area->height) : "gone");
        const auto frame = session.FrameGeometry(*window);
        ASSERT_TRUE(area && frame);
        EXPECT_TRUE(frame->Contains(*area));
        EXPECT_GT(frame->height, area->height);  // a title bar
        EXPECT_TRUE((Rect{0, 0, 1280, 800}).Contains(*frame));
        EXPECT_EQ(session.GetMapState(*window), MapState::Viewable);
        EXPECT_EQ(session.WmState(*window), 1);  // NormalState

        // Every pixel of the window's area has the image's colour, and none outside it: the
        // geometry is where the window really is on the screen.
        std::optional<Screenshot> after;
        ASSERT_TRUE(WaitUntil([&] {
            after.emplace(session.TakeScreenshot());
            return after->CountPixels(*area, color) == 200 * 150;
        }));
        EXPECT_EQ(after->CountPixels({0, 0, 1280, 800}, color), 200 * 150);
        EXPECT_EQ(after->Pixel(area->Center()), color);
        EXPECT_NE(before.Pixel(area->Center()), color);
        // What changed on the screen is the window with its frame, nothing else.
        const auto changed = ChangedArea(before, *after);
        ASSERT_TRUE(changed);
        EXPECT_TRUE(frame->Contains(*changed));
        EXPECT_TRUE(changed->Contains(*area));
    }
}

TEST(GuiWindowTest, FindsWindowsByNameClassAndPid) {
    GuiSession session;
    Program& message = session.Launch("xmessage", {"-name", "rig-named", "hello"});
    const auto byClass = session.FindWindow({.className = "rig-named"});
    ASSERT_TRUE(byClass);
    EXPECT_EQ(session.FindWindow({.className = "Xmessage"}), byClass);
    EXPECT_EQ(session.WindowClass(*byClass),
              std::make_pair(std::string("rig-named"), std::string("Xmessage")));
    // A UTF-8 title (_NET_WM_NAME), as GTK sets it, is matched as a regular expression.
    const ToolResult set =
        session.RunTool({"xprop", "-id", std::to_string(*byClass), "-f", "_NET_WM_NAME", "8u",
                         "-set", "_NET_WM_NAME", "Rig 标题 (1)"});
    ASSERT_EQ(set.exitCode, 0) << set.errors;
    const auto byName = session.FindWindow({.name = "^Rig 标题 \\(1\\)$"});
    EXPECT_EQ(byName, byClass);
    EXPECT_EQ(session.WindowName(*byClass), "Rig 标题 (1)");
    EXPECT_EQ(session.FindWindow({.name = "^Rig", .className = "other"}, 200ms), std::nullopt);
    EXPECT_EQ(session.FindWindow({.name = "^标题"}, 200ms), std::nullopt);

    // tint2 names its panel with its pid (_NET_WM_PID), as GTK programs do.
    const std::string config = session.WorkDir() + "/tint2rc";
    WriteFile(config, "panel_items = S\npanel_size = 100% 30\n");
    Program& panel = session.Launch("tint2", {"-c", config});
    const auto byPid = session.FindWindow({.pid = panel.Pid()});
    ASSERT_TRUE(byPid);
    EXPECT_EQ(session.WindowClass(*byPid)->first, "tint2");
    EXPECT_EQ(session.FindWindows({.pid = message.Pid()}).size(), 0U);  // xmessage names none
}

TEST(GuiWindowTest, ReadsStateAndTheActiveWindowAsTheWindowManagerChangesThem) {
    GuiSession session;
    session.Launch("xmessage", {"-name", "first", "-geometry", "320x200", "first"});
    const auto first = session.FindWindow({.className = "first", .viewableOnly = true});
    ASSERT_TRUE(first);
    ASSERT_TRUE(session.WaitForActiveWindow(*first));
    session.Launch("xmessage", {"-name", "second", "-geometry", "320x200", "second"});
    const auto second = session.FindWindow({.className = "second", .viewableOnly = true});
    ASSERT_TRUE(second);
    ASSERT_TRUE(session.WaitForActiveWindow(*second));
    ASSERT_TRUE(session.ActivateWindow(*first));
    EXPECT_EQ(session.ActiveWindow(), first);
    EXPECT_EQ(session.AtomProperty(*first, "_NET_WM_STATE"), std::vector<std::string>{});

    // A double click on the title bar maximizes the window in openbox.
    const auto frame = session.FrameGeometry(*first);
    const auto extents = session.NumberProperty(*first, "_NET_FRAME_EXTENTS");
    ASSERT_TRUE(frame && extents && extents->size() == 4);
    const Point title{frame->x + frame->width / 3, frame->y + static_cast<int>((*extents)[2]) / 2};
    session.DoubleClick(title);
    ASSERT_TRUE(WaitUntil([&] {
        const auto states = session.AtomProperty(*first, "_NET_WM_STATE");
        return states &&
               std::count(states->begin(), states->end(), "_NET_WM_STATE_MAXIMIZED_VERT") == 1 &&
               std::count(states->begin(), states->end(), "_NET_WM_STATE_MAXIMIZED_HORZ") == 1;
    }));
    EXPECT_TRUE(WaitUntil([&] { return session.FrameGeometry(*first)->width == 1280; }));
    const std::string xprop = session.Xprop(*first, {"_NET_WM_STATE"});
    EXPECT_NE(xprop.find("_NET_WM_STATE_MAXIMIZED_HORZ"), std::string::npos) << xprop;

    // Dragging the other window's title bar moves it by the same distance.
    const auto before = session.FrameGeometry(*second);
    ASSERT_TRUE(session.ActivateWindow(*second));
    const Point grab{before->x + before->width / 3, before->y + 8};
    session.Drag(grab, {grab.x + 120, grab.y + 60});
    EXPECT_TRUE(WaitUntil([&] {
        const auto now = session.FrameGeometry(*second);
        return now && now->x == before->x + 120 && now->y == before->y + 60;
    })) << session.FrameGeometry(*second)->x
        << "," << session.FrameGeometry(*second)->y;
}

// --- input

TEST(GuiInputTest, ClicksAButtonByItsPosition) {
    GuiSession session;
    Program& message = session.Launch("xmessage", {"-buttons", "yes:3,no:4", "hello"});
    const auto window = session.FindWindow({.className = "xmessage", .viewableOnly = true});
    ASSERT_TRUE(window);
    const auto area = session.Geometry(*window);
    ASSERT_TRUE(area);
    EXPECT_GT(area->width, 20);
    EXPECT_GT(area->height, 20);
    std::vector<Rect> buttons;
    ASSERT_TRUE(
        WaitUntil([&] { return (buttons = XmessageButtons(session, *window)).size() == 2; }));
    EXPECT_TRUE(area->Contains(buttons[1]));
    session.Click(buttons[1].Center());
    EXPECT_EQ(message.WaitExit(), 4);  // "no"
    EXPECT_EQ(session.PointerPosition(), buttons[1].Center());
}

TEST(GuiInputTest, KeysGoThroughXTestToTheFocusedWindow) {
    GuiSession session;
    Program& message =
        session.Launch("xmessage", {"-buttons", "yes:3,no:4", "-default", "yes", "hello"});
    const auto window = session.FindWindow({.className = "xmessage", .viewableOnly = true});
    ASSERT_TRUE(window);
    ASSERT_TRUE(session.WaitForActiveWindow(*window));
    session.Key("Return");
    EXPECT_EQ(message.WaitExit(), 3);  // the default button, "yes"
}

TEST(GuiInputTest, TypesTextAndMovesClicksAndDragsThePointer) {
    GuiSession session;
    Program& xev = session.Launch("xev");
    const auto window = session.FindWindow({.name = "^Event Tester$", .viewableOnly = true});
    ASSERT_TRUE(window);
    ASSERT_TRUE(session.WaitForActiveWindow(*window));
    const auto area = session.Geometry(*window);
    ASSERT_TRUE(area);

    session.TypeText("Hi there");
    session.Key("shift+x exclam");
    EXPECT_TRUE(WaitUntil([&] { return TypedText(ParseXev(xev.Stdout())) == "Hi thereX!"; }))
        << TypedText(ParseXev(xev.Stdout()));

    const Point inside{area->x + 20, area->y + 20};
    session.MoveMouse(inside);
    EXPECT_EQ(session.PointerPosition(), inside);

    auto count = [&](const std::string& type, int button) {
        const auto events = ParseXev(xev.Stdout());
        return std::count_if(events.begin(), events.end(), [&](const XevEvent& e) {
            return e.type == type && e.button == button && e.root == inside;
        });
    };
    session.DoubleClick(inside, 3);
    EXPECT_TRUE(WaitUntil([&] { return count("ButtonRelease", 3) == 2; }));
    EXPECT_EQ(count("ButtonPress", 3), 2);

    // A drag: press at one point, motion with the button held through points in between,
    // release at the other point.
    const OutputMark mark = xev.Mark();
    const Point to{area->x + 120, area->y + 100};
    session.Drag(inside, to, 8);
    std::vector<XevEvent> events;
    ASSERT_TRUE(WaitUntil([&] {
        events = ParseXev(xev.Stdout().substr(mark.stdoutBytes));
        return std::any_of(events.begin(), events.end(),
                           [](const XevEvent& e) { return e.type == "ButtonRelease"; });
    }));
    const auto press = std::find_if(events.begin(), events.end(),
                                    [](const XevEvent& e) { return e.type == "ButtonPress"; });
    const auto release = std::find_if(events.begin(), events.end(),
                                      [](const XevEvent& e) { return e.type == "ButtonRelease"; });
    ASSERT_TRUE(press != events.end() && press < release);
    EXPECT_EQ(press->root, inside);
    EXPECT_EQ(press->button, 1);
    EXPECT_EQ(release->root, to);
    std::set<int> heldAt;
    for (auto it = press; it != release; ++it) {
        if (it->type == "MotionNotify" && it->state == "0x100") {  // Button1Mask
            EXPECT_TRUE(it->root.x > inside.x && it->root.x <= to.x) << it->root.x;
            heldAt.insert(it->root.x);
        }
    }
    EXPECT_GE(heldAt.size(), 4U);
}

// --- cleaning up

TEST(GuiCleanupTest, AnEndedSessionLeavesNoProcessAndNoFolder) {
    std::vector<ProcessInfo> seen;
    std::string root;
    {
        GuiSession session({.tray = true, .compositor = true});
        root = std::filesystem::path(session.Home()).parent_path();
        // A child in the background, one in the foreground, an orphan, and a program that
        // ignores SIGTERM (and whose child inherits that) so only SIGKILL ends it.
        session.Launch("sh", {"-c", "(exec sleep 601 &); sleep 602 & sleep 603"});
        session.Launch("sh", {"-c", "trap '' TERM; sleep 604 & wait"});
        // Once the orphan has come to the test process (its subreaper), the subshell that
        // started it has gone.
        ASSERT_TRUE(WaitUntil([&] {
            seen = session.Processes();
            const auto sleeps = std::count_if(seen.begin(), seen.end(), [](const ProcessInfo& p) {
                return !p.argv.empty() && p.argv.front() == "sleep";
            });
            const auto orphan = std::find_if(seen.begin(), seen.end(), [](const ProcessInfo& p) {
                return p.argv.size() == 2 && p.argv[1] == "601";
            });
            return sleeps == 4 && orphan != seen.end() && orphan->ppid == ::getpid();
        })) << seen.size();
        for (pid_t pid : session.DesktopPids()) {
            ASSERT_TRUE(ReadProcess(pid));
            seen.push_back(*ReadProcess(pid));
        }
        EXPECT_EQ(seen.size(), 6U + 4U);  // 2 shells, 4 sleeps; Xvfb, openbox, tint2, xcompmgr
    }
    for (const ProcessInfo& p : seen) {
        EXPECT_TRUE(FullyGone(p)) << Describe(*ReadProcess(p.pid));
    }
    EXPECT_FALSE(std::filesystem::exists(root));
}

TEST(GuiCleanupTest, ACrashedTestProcessLeavesNoProcessBehind) {
    // The probe's children come to us when it dies, so that they can be reaped here.
    BecomeChildSubreaper();
    TempDir dir;
    SpawnRequest request;
    request.program = CRASH_PROBE;
    request.argv = {CRASH_PROBE};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        request.env.push_back(*entry);
    }
    // The probe's session folder then lies in ours, whatever happens to it.
    request.env.push_back("TMPDIR=" + dir.Path());
    request.stdoutPath = dir / "out";
    request.stderrPath = dir / "err";
    const pid_t probe = Spawn(request);
    ASSERT_EQ(WaitForExit(probe, 120s), 128 + SIGKILL) << ReadFile(dir / "err");
    const std::string out = ReadFile(dir / "out");
    ASSERT_NE(out.find("ready\n"), std::string::npos) << out << ReadFile(dir / "err");
    std::vector<pid_t> pids;
    std::istringstream lines(out);
    std::string word;
    std::string display;
    std::string home;
    while (lines >> word) {
        if (word == "pid") {
            int pid = 0;
            lines >> pid;
            pids.push_back(pid);
        } else if (word == "display") {
            lines >> display;
        } else if (word == "home") {
            lines >> home;
        }
    }
    // Xvfb, pulseaudio, openbox, tint2; the shell's sleep and its orphan
    EXPECT_EQ(pids.size(), 4U + 2U);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return std::all_of(pids.begin(), pids.end(), [](pid_t pid) { return IsGone(pid); });
        },
        60s));
    // Everything that was left came to us and is reaped here, the guardian last; then no child
    // is left at all.
    EXPECT_TRUE(WaitUntil(
        [] {
            while (::waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
        },
        60s));
    for (pid_t pid : pids) {
        EXPECT_FALSE(ReadProcess(pid)) << pid;
    }
    // The guardian also removed the session's folder.
    ASSERT_EQ(home.rfind(dir.Path() + "/orvenna-test-", 0), 0U) << home;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(home).parent_path()));
    // Xvfb ended on SIGTERM and gave its display up: no lock file of it is left (another
    // test's Xvfb may hold the number by now).
    ASSERT_FALSE(display.empty());
    const std::string lock = "/tmp/.X" + display.substr(1) + "-lock";
    if (std::filesystem::exists(lock)) {
        std::string owner;
        try {
            owner = ReadFile(lock);
        } catch (const std::exception&) {
        }
        EXPECT_EQ(owner.find(std::to_string(pids.front())), std::string::npos) << owner;
    }
}

}  // namespace
