#pragma once

// The GUI test rig: a private X desktop per test, the programs under test on it, and the means
// to drive and watch them like a user would.
//
// Start a session; it brings up its own Xvfb (a free display number, so tests run side by side
// under `ctest -j2`), openbox, and on request a tray (tint2) and a compositor (xcompmgr), and
// waits until each of them is really there. It also makes a temporary home with its own XDG
// folders and a Desktop folder:
//
//     gui_rig::GuiSession session({.tray = true, .compositor = true});
//
// Launch the program; its standard output and standard error go to files that can be read
// while it runs:
//
//     gui_rig::Program& app = session.Launch(ORVENNA_EXE, {"1"}, {{"ORVENNA_PUBLISHER", url}});
//     gui_rig::Program& raw = session.LaunchRaw(ORVENNA_EXE, "-u " + path);  // argv = {line}
//     ASSERT_TRUE(app.WaitForLine(std::regex("startup mode: normal")));
//
// Find its windows and drive them; input goes through XTEST (xdotool) like a real keyboard
// and mouse, to whichever window has the focus or lies under the pointer:
//
//     auto window = session.FindWindow({.name = "^xmessage$", .viewableOnly = true});
//     ASSERT_TRUE(window);
//     ASSERT_TRUE(session.WaitForActiveWindow(*window));
//     session.Key("Return");                // or "ctrl+alt+z", "Escape Escape"
//     session.TypeText("hello");
//     session.Click(session.Geometry(*window)->Center());
//     session.Drag({100, 100}, {300, 200});
//
// Read its state: window geometry, map state, properties, the active window, pixels of a
// screenshot of the whole screen, the exit code:
//
//     auto states = session.AtomProperty(*window, "_NET_WM_STATE");
//     gui_rig::Screenshot shot = session.TakeScreenshot("after-click");
//     EXPECT_EQ(shot.Pixel(10, 10), (gui_rig::Rgba{255, 0, 0}));
//     EXPECT_EQ(app.WaitExit(), 0);
//
// With {.sound = true} the session also has its own sound server (pulseaudio with a null sink,
// see SoundServer.h); its programs play into it, and the test listens to what the sink plays:
//
//     const gui_rig::Listening heard = session.WaitForSound(gui_rig::ToneAt(440));
//     EXPECT_TRUE(heard.heard) << heard.last;   // the last clip's level and frequency
//
// Anything asynchronous is awaited with WaitUntil(predicate, timeout, interval); every timeout
// here is an upper bound for a failure, never a claim about speed.
//
// A copy that a program starts of itself and that outlives it comes to the test process (the
// rig makes it the subreaper of its descendants); session.Processes() lists it and
// session.Adopt(pid) gives a Program for it, exit code included.
//
// When the session ends, pass or fail, it ends every process it started and every process
// those started (orphans included), then Xvfb, and removes its folders. If the test process
// itself dies, its children die with it (PR_SET_PDEATHSIG) and a small guardian process kills
// whatever is left of the session and removes its folder. On a failed test the ending session
// prints the tail of each program's output and of the desktop's logs; ORVENNA_GUI_KEEP=1 keeps
// the session's folder (logs, screenshots) as <folder>-kept.
//
// A GUI test is one line in tests/gui/CMakeLists.txt, `orvenna_add_gui_test(<target>
// <sources...>)`: a GoogleTest executable on the rig with ORVENNA_EXE defined, each test case
// its own CTest entry labelled gui.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/rig/ChildProcess.h"
#include "gui/rig/Program.h"
#include "gui/rig/Screenshot.h"
#include "gui/rig/SoundClip.h"
#include "gui/rig/WaitUntil.h"
#include "gui/rig/XClient.h"
#include "platform/UniqueFd.h"

namespace testing_support {
class TempDir;
}

namespace gui_rig {

struct GuiOptions {
    bool tray = false;          // tint2 with a system tray, owner of _NET_SYSTEM_TRAY_S0
    bool compositor = false;    // xcompmgr, owner of _NET_WM_CM_S0
    bool panelAtTop = false;    // the tray's panel along the top edge instead of the bottom
    bool trayInMiddle = false;  // the tray in the panel's middle instead of at its left end
    // A Wayland desktop instead of openbox: weston with XWayland, nested in the session's Xvfb
    // (which stands in for the screen, keyboard and mouse below the compositor). Display()
    // is then XWayland's display, where the programs' X11 windows are; their environment
    // names the Wayland display and no GDK backend. Input goes to the screen below and
    // through weston, as a real keyboard's and mouse's would; screenshots show that screen.
    // No tray or compositor of our own: weston composites.
    bool wayland = false;
    // A private sound server (pulseaudio with one null sink), named to the session's programs
    // by PULSE_SERVER. Without it they find no sound server at all.
    bool sound = false;
    // The screen is 1280 x 800 times this, for programs drawn at this many device pixels per
    // pixel (GDK_SCALE): at 2 the desktop of a 200 % screen, with room for their windows.
    int screenScale = 1;
};

// Extra environment for one launch: a value sets the variable, nothing removes it.
using EnvOverrides = std::vector<std::pair<std::string, std::optional<std::string>>>;

// What a window must have to be found; empty fields match everything.
struct WindowQuery {
    std::string name;       // regex searched in _NET_WM_NAME (else WM_NAME)
    std::string className;  // WM_CLASS instance or class name, exactly
    pid_t pid = 0;          // _NET_WM_PID
    bool viewableOnly = false;
};

// What WaitForSound heard: whether a clip passed, and the last clip recorded.
struct Listening {
    bool heard = false;
    SoundClip last;
};

struct ToolResult {
    int exitCode = kUnknownExit;
    std::string output;  // standard output
    std::string errors;  // standard error
};

class GuiSession {
public:
    // Throws std::runtime_error when a part of the desktop does not come up.
    explicit GuiSession(GuiOptions options = {});
    GuiSession(const GuiSession&) = delete;
    GuiSession& operator=(const GuiSession&) = delete;
    ~GuiSession();

    // --- the desktop and its folders
    const std::string& Display() const { return m_display; }  // e.g. ":3"
    int Width() const { return 1280 * m_options.screenScale; }
    int Height() const { return 800 * m_options.screenScale; }
    const std::string& Home() const { return m_home; }
    std::string DataHome() const { return m_home + "/.local/share"; }
    std::string ConfigHome() const { return m_home + "/.config"; }
    std::string CacheHome() const { return m_home + "/.cache"; }
    std::string DesktopDir() const { return m_home + "/Desktop"; }
    const std::string& RuntimeDir() const { return m_runtimeDir; }
    // A folder for the test's own files (fixtures, screenshots, logs), removed with the session.
    const std::string& WorkDir() const { return m_workDir; }
    // The environment programs of this session get, extra applied last.
    std::vector<std::string> Environment(const EnvOverrides& extra = {}) const;
    // The process ids of the desktop: Xvfb, the sound server when asked for, openbox, then
    // tint2 and xcompmgr when asked for.
    std::vector<pid_t> DesktopPids() const;

    // --- sound (a session with {.sound = true})
    // PULSE_SERVER of the session's programs, e.g. "unix:/tmp/orvenna-test-.../sound/native".
    const std::string& SoundServerAddress() const { return m_soundAddress; }
    // Records what the sink plays for duration.
    SoundClip RecordSound(std::chrono::milliseconds duration = 500ms);
    // Records clips one after another until heard accepts one or timeout has passed.
    Listening WaitForSound(const std::function<bool(const SoundClip&)>& heard,
                           std::chrono::milliseconds timeout = 30s);

    // --- programs
    // Starts program (a path, or a name in $PATH) with argv {program, args...}, in Home().
    Program& Launch(const std::string& program, const std::vector<std::string>& args = {},
                    const EnvOverrides& extraEnv = {});
    // Starts program with the exact argument vector {argv0}, e.g. a whole raw command line.
    Program& LaunchRaw(const std::string& program, const std::string& argv0,
                       const EnvOverrides& extraEnv = {});
    // Takes a process of this session that the rig did not start itself (e.g. a copy a
    // program started of itself) into the session's care; its output files are wherever its
    // standard output and error point. Exit codes are known once it is our child (orphans are).
    Program& Adopt(pid_t pid);
    // Live processes of this session other than the desktop itself: programs, what they
    // started, and the orphans of those.
    std::vector<ProcessInfo> Processes() const;
    // Runs a tool (xprop, xwininfo, import, ...) on this display to its end and collects its
    // output; after timeout the tool is killed and the result has kUnknownExit.
    ToolResult RunTool(const std::vector<std::string>& argv,
                       std::chrono::milliseconds timeout = 60s);

    // --- windows
    std::vector<WindowId> FindWindows(const WindowQuery& query);
    // Waits up to timeout for a window that matches; the first one found in stacking order.
    std::optional<WindowId> FindWindow(const WindowQuery& query,
                                       std::chrono::milliseconds timeout = 20s);
    // The window's own area in screen coordinates (decorations left out).
    std::optional<Rect> Geometry(WindowId w);
    // The area with the window manager's decorations (_NET_FRAME_EXTENTS), else Geometry.
    std::optional<Rect> FrameGeometry(WindowId w);
    std::optional<MapState> GetMapState(WindowId w);
    bool IsViewable(WindowId w);
    bool Exists(WindowId w);
    std::optional<std::string> WindowName(WindowId w);
    std::optional<std::pair<std::string, std::string>> WindowClass(WindowId w);
    std::optional<std::string> TextProperty(WindowId w, const std::string& name);
    std::optional<std::vector<long>> NumberProperty(WindowId w, const std::string& name);
    std::optional<std::vector<std::string>> AtomProperty(WindowId w, const std::string& name);
    std::optional<RawProperty> Property(WindowId w, const std::string& name);
    // WM_STATE: 0 withdrawn, 1 normal, 3 iconic.
    std::optional<long> WmState(WindowId w);
    // The output of `xprop -id w name...` (everything when no names are given).
    std::string Xprop(WindowId w, const std::vector<std::string>& names = {});
    // _NET_ACTIVE_WINDOW of the root, as the window manager keeps it.
    std::optional<WindowId> ActiveWindow();
    bool WaitForActiveWindow(WindowId w, std::chrono::milliseconds timeout = 10s);
    // Waits until w has the keyboard focus: the X server's own focus, which is all that a
    // window manager without _NET_ACTIVE_WINDOW (weston's) keeps.
    bool WaitForFocus(WindowId w, std::chrono::milliseconds timeout = 10s);
    // Asks the window manager to activate w (xdotool windowactivate, a _NET_ACTIVE_WINDOW
    // request) and waits until it is the active window.
    bool ActivateWindow(WindowId w, std::chrono::milliseconds timeout = 10s);
    WindowId SelectionOwner(const std::string& selection);
    std::optional<Point> PointerPosition();
    WindowId Root() const { return m_x->Root(); }
    // The window manager's work area (_NET_WORKAREA), in screen pixels; empty without one.
    Rect WorkArea();
    XClient& X() { return *m_x; }

    // --- input, through XTEST
    // Keys as xdotool names them: "Return", "ctrl+alt+z"; blanks separate keys pressed one
    // after the other.
    void Key(const std::string& keys);
    void KeyDown(const std::string& key);
    void KeyUp(const std::string& key);
    void TypeText(const std::string& text);
    void MoveMouse(Point to);
    void Click(Point at, int button = 1);
    void DoubleClick(Point at, int button = 1);
    void MouseDown(Point at, int button = 1);
    void MouseUp(Point at, int button = 1);
    // Presses at from, moves in steps to `to` (each step its own motion event), releases there.
    void Drag(Point from, Point to, int steps = 10, int button = 1);

    // --- the screen
    // A screenshot of the root window (import -window root), saved in WorkDir() as
    // <name>.png, or shot-<n>.png without a name.
    Screenshot TakeScreenshot(const std::string& name = {});

private:
    struct DesktopProcess {
        std::string name;
        pid_t pid = 0;
    };
    // Starts a part of the desktop with the session's environment, or with env when given.
    pid_t StartDesktopProcess(const std::string& name, const std::vector<std::string>& argv,
                              const std::vector<int>& keepFds = {},
                              const std::vector<std::string>& env = {});
    void StartSoundServerIfAsked();
    void StartXServer(int height);
    void StartWaylandDesktop();
    ToolResult RunToolOn(const std::string& display, const std::vector<std::string>& argv,
                         std::chrono::milliseconds timeout);
    void WaitUntilUp(const std::string& what, const std::function<bool()>& ready, pid_t process);
    Program& Start(const std::string& program, std::vector<std::string> argv,
                   const EnvOverrides& extraEnv);
    void RunInput(const std::vector<std::string>& xdotoolArgs);
    void StartGuardian();
    void ReportFailure() const;
    void Shutdown();

    GuiOptions m_options;
    std::unique_ptr<testing_support::TempDir> m_root;
    std::string m_home;
    std::string m_runtimeDir;
    std::string m_workDir;
    std::string m_logDir;
    std::string m_soundAddress;  // empty without a sound server
    std::string m_soundClientConfig;
    std::string m_marker;  // ORVENNA_GUI_SESSION=<token>, in the environment of everything
    std::string m_display;
    std::string m_screenDisplay;  // where input and screenshots go: m_display, or below weston
    std::vector<DesktopProcess> m_desktop;
    std::vector<std::unique_ptr<Program>> m_programs;
    std::unique_ptr<XClient> m_x;
    pid_t m_guardian = 0;
    platform::UniqueFd m_guardianSocket;
    int m_launchCount = 0;
    int m_toolCount = 0;
    int m_shotCount = 0;
};

}  // namespace gui_rig
