#include "gui/rig/GuiSession.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

#include "gui/rig/SoundServer.h"
#include "support/TestSupport.h"

extern char** environ;

namespace gui_rig {
namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

constexpr auto kDesktopStartTimeout = 30s;
constexpr auto kProgramGrace = 3s;
constexpr auto kDesktopGrace = 2s;
constexpr auto kKillTimeout = 10s;

// Below a Wayland desktop the screen is this much taller than weston's output: a strip the
// pointer can leave weston's window for. weston's nested backend passes on pointer motion as
// distances from the last position it saw, and takes an absolute one only when the pointer
// enters its window.
constexpr int kPointerExitStrip = 32;
constexpr const char* kWaylandSocket = "wayland-orvenna";

// A tray on a panel along the bottom edge (or the top: %EDGE% is replaced; %ITEMS% puts the tray
// at the left end or in the middle) and nothing else, so every session looks the same whatever the
// system-wide default of tint2 says.
constexpr const char* kTint2Config = R"(# written by the GUI test rig
panel_items = %ITEMS%
panel_size = 100% 32
panel_margin = 0 0
panel_padding = 2 0 2
panel_position = %EDGE% center horizontal
panel_layer = top
panel_monitor = all
panel_dock = 0
wm_menu = 0
strut_policy = follow_size
autohide = 0
disable_transparency = 1
systray_padding = 0 4 2
systray_sort = ascending
systray_icon_size = 24
systray_icon_asb = 100 0 0
systray_monitor = 1
)";

// Killing by the session marker ($1) is how a crashed test's leftovers go: orphans have lost
// their ancestry, but they keep the environment they were started with. The guardian waits on
// a socket that only the test process holds; a "done" line means the session ended cleanly, an
// end of file without it means the test process died. The desktop got SIGTERM then and has a
// moment to clean up before everything is killed; the session's folder ($2) goes last.
constexpr const char* kGuardianScript = R"(read -r line
[ "$line" = done ] && exit 0
sleep 1
for round in 1 2 3; do
  for f in /proc/[0-9]*/environ; do
    if grep -qzxF -e "$1" "$f" 2>/dev/null; then
      p=${f#/proc/}
      kill -KILL "${p%/environ}" 2>/dev/null
    fi
  done
  sleep 0.2
done
case "$2" in
  */orvenna-test-*) chmod -R u+rwx -- "$2" 2>/dev/null; rm -rf -- "$2" ;;
esac
)";

// Variables of the test's own environment that would lead programs away from the session's
// display, folders, language or bus.
bool IsDroppedVariable(const std::string& name) {
    static const std::set<std::string> dropped = {"DISPLAY",
                                                  "WAYLAND_DISPLAY",
                                                  "XAUTHORITY",
                                                  "SESSION_MANAGER",
                                                  "DBUS_SESSION_BUS_ADDRESS",
                                                  "XDG_CURRENT_DESKTOP",
                                                  "XDG_SESSION_TYPE",
                                                  "XDG_SESSION_DESKTOP",
                                                  "DESKTOP_SESSION",
                                                  "GDK_SCALE",
                                                  "GDK_DPI_SCALE",
                                                  "GTK_MODULES",
                                                  "GTK_THEME",
                                                  "LANGUAGE"};
    // PULSE_*: the user's sound server, its cookie, sink and client configuration.
    return dropped.count(name) != 0 || name.rfind("LC_", 0) == 0 || name.rfind("PULSE_", 0) == 0;
}

std::string MakeToken() {
    static std::atomic<int> counter{0};
    std::random_device random;
    std::ostringstream token;
    token << ::getpid() << '-' << counter++ << '-' << std::hex << random();
    return token.str();
}

void MakeFolder(const std::string& path, std::filesystem::perms mode) {
    std::filesystem::create_directories(path);
    std::filesystem::permissions(path, mode);
}

std::string SafeFileName(const std::string& program) {
    std::string name = std::filesystem::path(program).filename().string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') {
            c = '_';
        }
    }
    return name.empty() ? "program" : name.substr(0, 40);
}

std::string Tail(const std::string& text, int lines) {
    std::size_t at = text.size();
    if (at > 0 && text[at - 1] == '\n') {
        --at;
    }
    for (int n = 0; n < lines && at != std::string::npos && at > 0; ++n) {
        at = text.rfind('\n', at - 1);
    }
    return at == std::string::npos || at == 0 ? text : text.substr(at + 1);
}

std::string ReadIfThere(const std::string& path) {
    try {
        return ReadFile(path);
    } catch (const std::exception&) {
        return {};
    }
}

std::string HexId(WindowId w) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", w);
    return text;
}

std::string FdTarget(pid_t pid, int fd) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(
        "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
    if (error || !target.is_absolute() || !std::filesystem::is_regular_file(target, error)) {
        return {};
    }
    return target.string();
}

// Ends the processes that select picks: SIGTERM, up to grace for them to go, then SIGKILL.
// Processes started meanwhile (a program forking while it is told to end) are picked up by
// the next round. Our children among them are reaped.
void EndProcesses(const std::function<std::vector<ProcessInfo>()>& select,
                  std::chrono::milliseconds grace) {
    std::vector<ProcessInfo> seen;
    for (int round = 0; round < 5; ++round) {
        const std::vector<ProcessInfo> targets = select();
        if (targets.empty()) {
            break;
        }
        seen.insert(seen.end(), targets.begin(), targets.end());
        auto allGone = [&targets] {
            return std::all_of(targets.begin(), targets.end(),
                               [](const ProcessInfo& p) { return IsGone(p.pid, p.startTime); });
        };
        const bool gentle = round == 0 && grace.count() > 0;
        for (const ProcessInfo& p : targets) {
            ::kill(p.pid, gentle ? SIGTERM : SIGKILL);
        }
        if (!gentle || !WaitUntil(allGone, grace, 20ms)) {
            for (const ProcessInfo& p : targets) {
                if (!IsGone(p.pid, p.startTime)) {
                    ::kill(p.pid, SIGKILL);
                }
            }
            WaitUntil(allGone, kKillTimeout, 20ms);
        }
        for (const ProcessInfo& p : targets) {
            TryReap(p.pid);
        }
    }
    // Children of ended processes come to us (we are their subreaper) only as their parents
    // go; reap the late ones too.
    for (const ProcessInfo& p : seen) {
        TryReap(p.pid);
    }
}

// The live processes among all whose ancestry leads to one of roots, roots included.
std::set<pid_t> LiveTree(const std::vector<ProcessInfo>& all, const std::set<pid_t>& roots) {
    std::multimap<pid_t, pid_t> children;
    for (const ProcessInfo& p : all) {
        children.emplace(p.ppid, p.pid);
    }
    std::set<pid_t> tree;
    std::vector<pid_t> pending(roots.begin(), roots.end());
    while (!pending.empty()) {
        const pid_t pid = pending.back();
        pending.pop_back();
        if (!tree.insert(pid).second) {
            continue;
        }
        const auto [first, last] = children.equal_range(pid);
        for (auto it = first; it != last; ++it) {
            pending.push_back(it->second);
        }
    }
    return tree;
}

bool IsAlive(const ProcessInfo& p) {
    return p.state != 'Z' && p.state != 'X';
}

}  // namespace

GuiSession::GuiSession(GuiOptions options) : m_options(options) {
    // Orphans of the programs under test then stay ours: findable, killable, reapable.
    BecomeChildSubreaper();
    m_root = std::make_unique<testing_support::TempDir>();
    m_home = *m_root / "home";
    m_runtimeDir = *m_root / "run";
    m_workDir = *m_root / "work";
    m_logDir = *m_root / "logs";
    using std::filesystem::perms;
    const perms folder = perms::owner_all | perms::group_read | perms::group_exec |
                         perms::others_read | perms::others_exec;
    for (const std::string& path : {m_home, DataHome(), ConfigHome(), CacheHome(), DesktopDir(),
                                    m_home + "/.local/state", m_workDir, m_logDir}) {
        MakeFolder(path, folder);
    }
    // GLib refuses a runtime folder that others can enter.
    MakeFolder(m_runtimeDir, perms::owner_all);
    // GLib reads the special folders from here; without the file the desktop is $HOME itself.
    WriteFile(ConfigHome() + "/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n");
    m_marker = "ORVENNA_GUI_SESSION=" + MakeToken();
    m_soundClientConfig = *m_root / "pulse-client.conf";
    WriteSoundClientConfig(m_soundClientConfig);

    try {
        StartGuardian();
        if (m_options.wayland) {
            if (m_options.tray || m_options.compositor) {
                throw std::runtime_error("a Wayland session has no tray or compositor of ours");
            }
            StartXServer(Height() + kPointerExitStrip);
            StartSoundServerIfAsked();
            StartWaylandDesktop();
            return;
        }
        StartXServer(Height());
        StartSoundServerIfAsked();
        const pid_t openbox = StartDesktopProcess("openbox", {"openbox", "--sm-disable"});
        // openbox names its check window early in its start-up and can lose the map requests
        // that arrive before its event loop runs: a program started then would never get its
        // window shown. An answer to a frame extents request comes from the event loop itself.
        const WindowId probe = m_x->CreateWindow({0, 0, 16, 16});
        WaitUntilUp(
            "openbox",
            [this, probe] {
                const auto check = m_x->NumberProperty(m_x->Root(), "_NET_SUPPORTING_WM_CHECK");
                if (!check || check->empty()) {
                    return false;
                }
                const auto self = m_x->NumberProperty(static_cast<WindowId>(check->front()),
                                                      "_NET_SUPPORTING_WM_CHECK");
                if (!self || self->empty() || self->front() != check->front()) {
                    return false;
                }
                if (m_x->NumberProperty(probe, "_NET_FRAME_EXTENTS")) {
                    return true;
                }
                m_x->SendRootMessage(probe, "_NET_REQUEST_FRAME_EXTENTS");
                return false;
            },
            openbox);
        m_x->DestroyWindow(probe);
        if (m_options.tray) {
            const std::string config = *m_root / "tint2rc";
            std::string text = kTint2Config;
            text.replace(text.find("%EDGE%"), 6, m_options.panelAtTop ? "top" : "bottom");
            // Free space on both sides puts the tray in the middle.
            text.replace(text.find("%ITEMS%"), 7, m_options.trayInMiddle ? "FSF" : "S");
            WriteFile(config, text);
            const pid_t tint2 = StartDesktopProcess("tint2", {"tint2", "-c", config});
            WaitUntilUp(
                "the tray (tint2)",
                [this] { return m_x->SelectionOwner("_NET_SYSTEM_TRAY_S0") != 0; }, tint2);
        }
        if (m_options.compositor) {
            // xcompmgr owns its selection before it draws its first frame; until then the
            // screen still shows the server's black root, which that frame paints over with
            // xcompmgr's grey (no background pixmap is set). A screenshot taken in between
            // would differ from every later one all over.
            const pid_t xcompmgr = StartDesktopProcess("xcompmgr", {"xcompmgr"});
            WaitUntilUp(
                "the compositor (xcompmgr)",
                [this] {
                    return m_x->SelectionOwner("_NET_WM_CM_S0") != 0 &&
                           m_x->ScreenPixel({0, 0}).value_or(0) != 0;
                },
                xcompmgr);
        }
    } catch (...) {
        Shutdown();
        throw;
    }
}

GuiSession::~GuiSession() {
    try {
        ReportFailure();
    } catch (...) {
        // A report must never keep the processes alive.
    }
    try {
        Shutdown();
    } catch (const std::exception& error) {
        std::cerr << "GUI session teardown: " << error.what() << '\n';
    }
}

void GuiSession::StartGuardian() {
    // A socket rather than a pipe: writing "done" to a guardian that is already gone must
    // not raise SIGPIPE in the test process (MSG_NOSIGNAL).
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        throw std::runtime_error("socketpair failed");
    }
    platform::UniqueFd readEnd(ends[0]);
    m_guardianSocket.Reset(ends[1]);
    SpawnRequest request;
    request.program = "/bin/sh";
    request.argv = {"sh", "-c", kGuardianScript, "gui-rig-guardian", m_marker, m_root->Path()};
    // The guardian must not carry the marker itself, nor die with us: that is its whole point.
    request.env = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
    request.stdinFd = readEnd.Get();
    request.deathSignal = 0;
    request.newSession = true;
    m_guardian = Spawn(request);
}

pid_t GuiSession::StartDesktopProcess(const std::string& name, const std::vector<std::string>& argv,
                                      const std::vector<int>& keepFds,
                                      const std::vector<std::string>& env) {
    SpawnRequest request;
    request.program = argv.front();
    request.argv = argv;
    request.env = env.empty() ? Environment() : env;
    request.workingDirectory = m_home;
    request.stdoutPath = m_logDir + "/" + name + ".log";
    request.stderrPath = request.stdoutPath;
    request.keepFds = keepFds;
    // A gentle end when the test process dies: Xvfb then removes its lock file and socket.
    // The guardian's sweep still kills whatever stays.
    request.deathSignal = SIGTERM;
    const pid_t pid = Spawn(request);
    m_desktop.push_back({name, pid});
    return pid;
}

void GuiSession::StartSoundServerIfAsked() {
    if (!m_options.sound) {
        return;
    }
    const std::string folder = *m_root / "sound";
    MakeFolder(folder, std::filesystem::perms::owner_all);
    // The marker lets the guardian find the server should the test process die.
    const SoundServerStart start = PrepareSoundServer(folder, {m_marker});
    const pid_t server = StartDesktopProcess("pulseaudio", start.argv, {}, start.env);
    WaitUntilUp(
        "the sound server (pulseaudio)", [&start] { return SoundServerAccepts(start.address); },
        server);
    m_soundAddress = start.address;
}

void GuiSession::StartXServer(int height) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    platform::UniqueFd readEnd(ends[0]);
    platform::UniqueFd writeEnd(ends[1]);
    // Xvfb picks the first free display number itself and writes it to this descriptor once
    // it accepts connections: no guessing, no race with a second test starting next to us.
    const pid_t xvfb =
        StartDesktopProcess("Xvfb",
                            {"Xvfb", "-displayfd", std::to_string(writeEnd.Get()), "-screen", "0",
                             std::to_string(Width()) + "x" + std::to_string(height) + "x24",
                             "-nolisten", "tcp", "-noreset"},
                            {writeEnd.Get()});
    writeEnd.Reset();

    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + kDesktopStartTimeout;
    while (number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{readEnd.Get(), POLLIN, 0};
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) {
            throw std::runtime_error("Xvfb did not report a display: " +
                                     ReadIfThere(m_logDir + "/Xvfb.log"));
        }
        char buffer[32];
        const ssize_t n = ::read(readEnd.Get(), buffer, sizeof buffer);
        if (n <= 0) {
            TryReap(xvfb);
            throw std::runtime_error("Xvfb ended before it reported a display: " +
                                     ReadIfThere(m_logDir + "/Xvfb.log"));
        }
        number.append(buffer, static_cast<std::size_t>(n));
    }
    number.resize(number.find('\n'));
    m_display = ":" + number;
    m_screenDisplay = m_display;
    m_x = std::make_unique<XClient>(m_display);
}

void GuiSession::StartWaylandDesktop() {
    // weston takes the Xvfb display from the environment, listens for X11 clients on the
    // first free display number and starts XWayland when the first one connects.
    const pid_t weston = StartDesktopProcess(
        "weston", {"weston", "--backend=x11-backend.so", "--use-pixman", "--xwayland",
                   std::string("--socket=") + kWaylandSocket, "--width=" + std::to_string(Width()),
                   "--height=" + std::to_string(Height()), "--idle-time=0"});
    const std::regex listening("xserver listening on display (:[0-9]+)");
    std::smatch match;
    std::string log;
    WaitUntilUp(
        "weston with XWayland",
        [&] {
            log = ReadIfThere(m_logDir + "/weston.log");
            return std::regex_search(log, match, listening);
        },
        weston);
    const std::string xwayland = match[1].str();
    // Keys go to weston's window whatever lies under the pointer.
    WaitUntilUp(
        "weston's window",
        [this] {
            return RunToolOn(m_screenDisplay,
                             {"xdotool", "search", "--class", "^Weston Compositor$", "windowfocus"},
                             kDesktopStartTimeout)
                       .exitCode == 0;
        },
        weston);
    m_display = xwayland;
    m_x = std::make_unique<XClient>(m_display);
    WaitUntilUp(
        "weston's window manager on XWayland",
        [this] { return m_x->NumberProperty(m_x->Root(), "_NET_SUPPORTING_WM_CHECK").has_value(); },
        weston);
}

void GuiSession::WaitUntilUp(const std::string& what, const std::function<bool()>& ready,
                             pid_t process) {
    bool ended = false;
    const bool up = WaitUntil(
        [&] {
            if (ready()) {
                return true;
            }
            ended = IsGone(process);
            return ended;
        },
        kDesktopStartTimeout, 20ms);
    if (!up || ended) {
        const auto it = std::find_if(m_desktop.begin(), m_desktop.end(),
                                     [process](const auto& d) { return d.pid == process; });
        const std::string log =
            it != m_desktop.end() ? ReadIfThere(m_logDir + "/" + it->name + ".log") : "";
        throw std::runtime_error(what + (ended ? " ended" : " did not come up") + " on " +
                                 m_display + ": " + Tail(log, 20));
    }
}

std::vector<std::string> GuiSession::Environment(const EnvOverrides& extra) const {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos || equals == 0) {
            continue;
        }
        const std::string name = text.substr(0, equals);
        if (!IsDroppedVariable(name)) {
            variables[name] = text.substr(equals + 1);
        }
    }
    variables["HOME"] = m_home;
    variables["XDG_DATA_HOME"] = DataHome();
    variables["XDG_CONFIG_HOME"] = ConfigHome();
    variables["XDG_CACHE_HOME"] = CacheHome();
    variables["XDG_STATE_HOME"] = m_home + "/.local/state";
    variables["XDG_RUNTIME_DIR"] = m_runtimeDir;
    variables["DISPLAY"] = m_display;
    if (m_options.wayland) {
        variables["WAYLAND_DISPLAY"] = kWaylandSocket;
        variables["XDG_SESSION_TYPE"] = "wayland";
    } else {
        variables["GDK_BACKEND"] = "x11";
    }
    // Sound goes to the session's own server or nowhere: no client starts a server of its own.
    variables["PULSE_CLIENTCONFIG"] = m_soundClientConfig;
    if (!m_soundAddress.empty()) {
        variables["PULSE_SERVER"] = m_soundAddress;
    }
    variables["NO_AT_BRIDGE"] = "1";
    variables["GSETTINGS_BACKEND"] = "memory";
    variables["LANG"] = "C.UTF-8";
    variables["G_MESSAGES_DEBUG"] = "Orvenna";
    // No bus is there; naming one that does not exist keeps GLib from starting one through
    // X11 autolaunch, which would outlive the session.
    variables["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + m_runtimeDir + "/bus";
    const std::size_t equals = m_marker.find('=');
    variables[m_marker.substr(0, equals)] = m_marker.substr(equals + 1);
    for (const auto& [name, value] : extra) {
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

std::vector<pid_t> GuiSession::DesktopPids() const {
    std::vector<pid_t> pids;
    for (const DesktopProcess& d : m_desktop) {
        pids.push_back(d.pid);
    }
    return pids;
}

Program& GuiSession::Start(const std::string& program, std::vector<std::string> argv,
                           const EnvOverrides& extraEnv) {
    const std::string base =
        m_logDir + "/" + std::to_string(++m_launchCount) + "-" + SafeFileName(program);
    SpawnRequest request;
    request.program = program;
    request.argv = argv;
    request.env = Environment(extraEnv);
    request.workingDirectory = m_home;
    request.stdoutPath = base + ".stdout";
    request.stderrPath = base + ".stderr";
    const pid_t pid = Spawn(request);
    m_programs.push_back(
        std::make_unique<Program>(pid, std::move(argv), request.stdoutPath, request.stderrPath));
    return *m_programs.back();
}

Program& GuiSession::Launch(const std::string& program, const std::vector<std::string>& args,
                            const EnvOverrides& extraEnv) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    return Start(program, std::move(argv), extraEnv);
}

Program& GuiSession::LaunchRaw(const std::string& program, const std::string& argv0,
                               const EnvOverrides& extraEnv) {
    return Start(program, {argv0}, extraEnv);
}

Program& GuiSession::Adopt(pid_t pid) {
    const auto info = ReadProcess(pid);
    m_programs.push_back(std::make_unique<Program>(
        pid, info ? info->argv : std::vector<std::string>{}, FdTarget(pid, 1), FdTarget(pid, 2)));
    return *m_programs.back();
}

std::vector<ProcessInfo> GuiSession::Processes() const {
    const std::vector<ProcessInfo> all = ListProcesses();
    std::set<pid_t> roots;
    for (const auto& program : m_programs) {
        roots.insert(program->Pid());
    }
    const std::set<pid_t> tree = LiveTree(all, roots);
    const std::vector<pid_t> desktop = DesktopPids();
    std::vector<ProcessInfo> mine;
    for (const ProcessInfo& p : all) {
        if (!IsAlive(p) || p.pid == m_guardian ||
            std::find(desktop.begin(), desktop.end(), p.pid) != desktop.end()) {
            continue;
        }
        if (tree.count(p.pid) != 0 || HasEnvironmentEntry(p.pid, m_marker)) {
            mine.push_back(p);
        }
    }
    return mine;
}

SoundClip GuiSession::RecordSound(std::chrono::milliseconds duration) {
    if (m_soundAddress.empty()) {
        throw std::logic_error("this session has no sound server: start it with {.sound = true}");
    }
    return RecordSink(m_soundAddress, duration);
}

Listening GuiSession::WaitForSound(const std::function<bool(const SoundClip&)>& heard,
                                   std::chrono::milliseconds timeout) {
    Listening listening;
    // Each look records for half a second, so no interval is needed between looks.
    listening.heard = WaitUntil(
        [&] {
            listening.last = RecordSound();
            return heard(listening.last);
        },
        timeout, 0ms);
    return listening;
}

ToolResult GuiSession::RunTool(const std::vector<std::string>& argv,
                               std::chrono::milliseconds timeout) {
    return RunToolOn(m_display, argv, timeout);
}

ToolResult GuiSession::RunToolOn(const std::string& display, const std::vector<std::string>& argv,
                                 std::chrono::milliseconds timeout) {
    const std::string base = m_logDir + "/tool-" + std::to_string(++m_toolCount);
    SpawnRequest request;
    request.program = argv.front();
    request.argv = argv;
    request.env = Environment({{"DISPLAY", display}});
    request.workingDirectory = m_workDir;
    request.stdoutPath = base + ".out";
    request.stderrPath = base + ".err";
    const pid_t pid = Spawn(request);
    ToolResult result;
    if (auto code = WaitForExit(pid, timeout)) {
        result.exitCode = *code;
    } else {
        ::kill(pid, SIGKILL);
        WaitForExit(pid, kKillTimeout);
    }
    result.output = ReadIfThere(request.stdoutPath);
    result.errors = ReadIfThere(request.stderrPath);
    std::remove(request.stdoutPath.c_str());
    std::remove(request.stderrPath.c_str());
    return result;
}

std::vector<WindowId> GuiSession::FindWindows(const WindowQuery& query) {
    const std::regex name(query.name);
    std::vector<WindowId> found;
    for (const WindowId w : m_x->AllWindows()) {
        if (query.pid != 0) {
            const auto pid = m_x->NumberProperty(w, "_NET_WM_PID");
            if (!pid || pid->empty() || pid->front() != query.pid) {
                continue;
            }
        }
        if (!query.className.empty()) {
            const auto cls = m_x->WindowClass(w);
            if (!cls || (cls->first != query.className && cls->second != query.className)) {
                continue;
            }
        }
        if (!query.name.empty()) {
            const auto title = m_x->WindowName(w);
            if (!title || !std::regex_search(*title, name)) {
                continue;
            }
        }
        if (query.viewableOnly && m_x->GetMapState(w) != MapState::Viewable) {
            continue;
        }
        found.push_back(w);
    }
    return found;
}

std::optional<WindowId> GuiSession::FindWindow(const WindowQuery& query,
                                               std::chrono::milliseconds timeout) {
    std::optional<WindowId> found;
    WaitUntil(
        [&] {
            const auto all = FindWindows(query);
            if (!all.empty()) {
                found = all.front();
            }
            return found.has_value();
        },
        timeout, 50ms);
    return found;
}

std::optional<Rect> GuiSession::Geometry(WindowId w) {
    return m_x->Geometry(w);
}

std::optional<Rect> GuiSession::FrameGeometry(WindowId w) {
    auto area = m_x->Geometry(w);
    const auto extents = m_x->NumberProperty(w, "_NET_FRAME_EXTENTS");
    if (!area || !extents || extents->size() != 4) {
        return area;
    }
    const long left = (*extents)[0];
    const long right = (*extents)[1];
    const long top = (*extents)[2];
    const long bottom = (*extents)[3];
    return Rect{area->x - static_cast<int>(left), area->y - static_cast<int>(top),
                area->width + static_cast<int>(left + right),
                area->height + static_cast<int>(top + bottom)};
}

std::optional<MapState> GuiSession::GetMapState(WindowId w) {
    return m_x->GetMapState(w);
}

bool GuiSession::IsViewable(WindowId w) {
    return m_x->GetMapState(w) == MapState::Viewable;
}

bool GuiSession::Exists(WindowId w) {
    return m_x->Exists(w);
}

std::optional<std::string> GuiSession::WindowName(WindowId w) {
    return m_x->WindowName(w);
}

std::optional<std::pair<std::string, std::string>> GuiSession::WindowClass(WindowId w) {
    return m_x->WindowClass(w);
}

std::optional<std::string> GuiSession::TextProperty(WindowId w, const std::string& name) {
    return m_x->TextProperty(w, name);
}

Rect GuiSession::WorkArea() {
    const auto area = NumberProperty(Root(), "_NET_WORKAREA");
    if (!area || area->size() < 4) {
        return {};
    }
    return {static_cast<int>((*area)[0]), static_cast<int>((*area)[1]),
            static_cast<int>((*area)[2]), static_cast<int>((*area)[3])};
}

std::optional<std::vector<long>> GuiSession::NumberProperty(WindowId w, const std::string& name) {
    return m_x->NumberProperty(w, name);
}

std::optional<std::vector<std::string>> GuiSession::AtomProperty(WindowId w,
                                                                 const std::string& name) {
    return m_x->AtomProperty(w, name);
}

std::optional<RawProperty> GuiSession::Property(WindowId w, const std::string& name) {
    return m_x->Property(w, name);
}

std::optional<long> GuiSession::WmState(WindowId w) {
    const auto state = m_x->NumberProperty(w, "WM_STATE");
    if (!state || state->empty()) {
        return std::nullopt;
    }
    return state->front();
}

std::string GuiSession::Xprop(WindowId w, const std::vector<std::string>& names) {
    std::vector<std::string> argv = {"xprop", "-id", HexId(w)};
    argv.insert(argv.end(), names.begin(), names.end());
    return RunTool(argv).output;
}

std::optional<WindowId> GuiSession::ActiveWindow() {
    const auto active = m_x->NumberProperty(m_x->Root(), "_NET_ACTIVE_WINDOW");
    if (!active || active->empty() || active->front() == 0) {
        return std::nullopt;
    }
    return static_cast<WindowId>(active->front());
}

bool GuiSession::WaitForActiveWindow(WindowId w, std::chrono::milliseconds timeout) {
    return WaitUntil([&] { return ActiveWindow() == w; }, timeout, 20ms);
}

bool GuiSession::WaitForFocus(WindowId w, std::chrono::milliseconds timeout) {
    return WaitUntil([&] { return m_x->KeyboardFocus() == w; }, timeout, 20ms);
}

bool GuiSession::ActivateWindow(WindowId w, std::chrono::milliseconds timeout) {
    RunInput({"windowactivate", HexId(w)});
    return WaitForActiveWindow(w, timeout);
}

WindowId GuiSession::SelectionOwner(const std::string& selection) {
    return m_x->SelectionOwner(selection);
}

std::optional<Point> GuiSession::PointerPosition() {
    return m_x->PointerPosition();
}

void GuiSession::RunInput(const std::vector<std::string>& xdotoolArgs) {
    std::vector<std::string> argv = {"xdotool"};
    if (m_options.wayland &&
        std::find(xdotoolArgs.begin(), xdotoolArgs.end(), "mousemove") != xdotoolArgs.end()) {
        // Out of weston's window and back in: weston then knows where the pointer is. Each
        // move is given time to reach weston before a button acts on where it went.
        argv.insert(argv.end(), {"mousemove", "0", std::to_string(Height() + kPointerExitStrip / 2),
                                 "sleep", "0.05"});
        for (std::size_t i = 0; i < xdotoolArgs.size(); ++i) {
            argv.push_back(xdotoolArgs[i]);
            if (xdotoolArgs[i] == "mousemove" && i + 2 < xdotoolArgs.size()) {
                argv.insert(argv.end(), {xdotoolArgs[i + 1], xdotoolArgs[i + 2], "sleep", "0.1"});
                i += 2;
            }
        }
    } else {
        argv.insert(argv.end(), xdotoolArgs.begin(), xdotoolArgs.end());
    }
    const ToolResult result = RunToolOn(m_screenDisplay, argv, 60s);
    if (result.exitCode != 0) {
        std::string command;
        for (const std::string& arg : argv) {
            command += arg + " ";
        }
        throw std::runtime_error(command + "failed (" + std::to_string(result.exitCode) +
                                 "): " + result.errors);
    }
    // A round trip through our own connection: the server has then handled the fake events
    // too, as they came earlier from a client that has already gone. Below a Wayland desktop
    // they still pass through weston afterwards: only their effect can be waited for.
    m_x->PointerPosition();
}

void GuiSession::Key(const std::string& keys) {
    std::vector<std::string> args = {"key"};
    std::istringstream words(keys);
    std::string key;
    while (words >> key) {
        args.push_back(key);
    }
    RunInput(args);
}

void GuiSession::KeyDown(const std::string& key) {
    RunInput({"keydown", key});
}

void GuiSession::KeyUp(const std::string& key) {
    RunInput({"keyup", key});
}

void GuiSession::TypeText(const std::string& text) {
    RunInput({"type", "--delay", "30", "--", text});
}

void GuiSession::MoveMouse(Point to) {
    RunInput({"mousemove", std::to_string(to.x), std::to_string(to.y)});
}

void GuiSession::Click(Point at, int button) {
    RunInput(
        {"mousemove", std::to_string(at.x), std::to_string(at.y), "click", std::to_string(button)});
}

void GuiSession::DoubleClick(Point at, int button) {
    RunInput({"mousemove", std::to_string(at.x), std::to_string(at.y), "click", "--repeat", "2",
              "--delay", "80", std::to_string(button)});
}

void GuiSession::MouseDown(Point at, int button) {
    RunInput({"mousemove", std::to_string(at.x), std::to_string(at.y), "mousedown",
              std::to_string(button)});
}

void GuiSession::MouseUp(Point at, int button) {
    RunInput({"mousemove", std::to_string(at.x), std::to_string(at.y), "mouseup",
              std::to_string(button)});
}

void GuiSession::Drag(Point from, Point to, int steps, int button) {
    steps = std::max(steps, 1);
    std::vector<std::string> args = {
        "mousemove", std::to_string(from.x), std::to_string(from.y), "sleep", "0.05",
        "mousedown", std::to_string(button)};
    // Toolkits only start a drag after the pointer has moved past a threshold while pressed,
    // and some follow motion events only: several small moves, each delivered separately.
    for (int i = 1; i <= steps; ++i) {
        const int x = from.x + (to.x - from.x) * i / steps;
        const int y = from.y + (to.y - from.y) * i / steps;
        args.insert(args.end(),
                    {"sleep", "0.02", "mousemove", std::to_string(x), std::to_string(y)});
    }
    args.insert(args.end(), {"sleep", "0.05", "mouseup", std::to_string(button)});
    RunInput(args);
}

Screenshot GuiSession::TakeScreenshot(const std::string& name) {
    const std::string path =
        m_workDir + "/" + (name.empty() ? "shot-" + std::to_string(++m_shotCount) : name) + ".png";
    const std::string screen = std::to_string(Width()) + "x" + std::to_string(Height()) + "+0+0";
    const ToolResult result = RunToolOn(
        m_screenDisplay, {"import", "-window", "root", "-crop", screen, "+repage", path}, 60s);
    if (result.exitCode != 0) {
        throw std::runtime_error("import -window root failed: " + result.errors);
    }
    return Screenshot(path);
}

void GuiSession::ReportFailure() const {
    if (!::testing::Test::HasFailure()) {
        return;
    }
    std::cerr << "--- GUI session " << m_display << " (" << m_root->Path() << ")\n";
    for (const DesktopProcess& d : m_desktop) {
        const std::string log = Tail(ReadIfThere(m_logDir + "/" + d.name + ".log"), 10);
        if (!log.empty()) {
            std::cerr << "--- " << d.name << " " << d.pid << " (tail)\n" << log << '\n';
        }
    }
    for (const auto& program : m_programs) {
        std::cerr << "--- program " << program->Pid() << ":";
        for (const std::string& arg : program->Argv()) {
            std::cerr << " [" << arg << "]";
        }
        std::cerr << "\n--- stdout (tail)\n"
                  << Tail(program->Stdout(), 30) << "\n--- stderr (tail)\n"
                  << Tail(program->Stderr(), 30) << '\n';
    }
}

void GuiSession::Shutdown() {
    // Our connection goes before the server does, or Xlib would end the test process.
    m_x.reset();

    const std::vector<pid_t> desktop = DesktopPids();
    auto isDesktop = [&desktop](pid_t pid) {
        return std::find(desktop.begin(), desktop.end(), pid) != desktop.end();
    };
    // The programs first, with everything they started or left behind.
    EndProcesses(
        [&] {
            const std::vector<ProcessInfo> all = ListProcesses();
            std::set<pid_t> roots;
            for (const auto& program : m_programs) {
                roots.insert(program->Pid());
            }
            const std::set<pid_t> tree = LiveTree(all, roots);
            std::vector<ProcessInfo> targets;
            for (const ProcessInfo& p : all) {
                if (IsAlive(p) && !isDesktop(p.pid) && p.pid != m_guardian &&
                    (tree.count(p.pid) != 0 || HasEnvironmentEntry(p.pid, m_marker))) {
                    targets.push_back(p);
                }
            }
            return targets;
        },
        kProgramGrace);
    for (const auto& program : m_programs) {
        program->WaitExit(0ms);
    }
    // Then the desktop from the top down, the X server last.
    for (auto it = m_desktop.rbegin(); it != m_desktop.rend(); ++it) {
        const pid_t root = it->pid;
        EndProcesses(
            [root] {
                const std::vector<ProcessInfo> all = ListProcesses();
                const std::set<pid_t> tree = LiveTree(all, {root});
                std::vector<ProcessInfo> targets;
                for (const ProcessInfo& p : all) {
                    if (IsAlive(p) && tree.count(p.pid) != 0) {
                        targets.push_back(p);
                    }
                }
                return targets;
            },
            kDesktopGrace);
        // It may have ended before (a test that stops the tray): reap it all the same.
        TryReap(root);
    }
    // Whatever still carries the session's marker.
    EndProcesses(
        [this] {
            std::vector<ProcessInfo> targets;
            for (const ProcessInfo& p : ListProcesses()) {
                if (IsAlive(p) && p.pid != m_guardian && HasEnvironmentEntry(p.pid, m_marker)) {
                    targets.push_back(p);
                }
            }
            return targets;
        },
        0ms);

    if (m_guardian != 0) {
        if (m_guardianSocket) {
            static const char kDone[] = "done\n";
            [[maybe_unused]] const ssize_t n =
                ::send(m_guardianSocket.Get(), kDone, sizeof kDone - 1, MSG_NOSIGNAL);
            m_guardianSocket.Reset();
        }
        if (!WaitForExit(m_guardian, kKillTimeout)) {
            ::kill(m_guardian, SIGKILL);
            WaitForExit(m_guardian, kKillTimeout);
        }
        m_guardian = 0;
    }

    if (m_root) {
        const char* keep = std::getenv("ORVENNA_GUI_KEEP");
        if (keep != nullptr && std::string(keep) == "1") {
            // The temporary folder removes only its own path; a renamed copy stays.
            const std::string kept = m_root->Path() + "-kept";
            std::error_code ignored;
            std::filesystem::rename(m_root->Path(), kept, ignored);
            std::cerr << "GUI session files kept in " << kept << '\n';
        }
        m_root.reset();
    }
}

}  // namespace gui_rig
