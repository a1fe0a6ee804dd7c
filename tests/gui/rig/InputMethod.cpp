#include "gui/rig/InputMethod.h"

#include <filesystem>
#include <regex>
#include <stdexcept>

#include "support/TestSupport.h"

namespace gui_rig {
namespace {

using testing_support::WriteFile;

constexpr auto kStartTimeout = 30s;

// A session bus that reads no user or system configuration and starts no services: only what
// the test starts is on it. Anyone of this user may watch its traffic.
constexpr const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>%ADDRESS%</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// English keys first, pinyin second, as a player sets it up: pinyin is off until switched on.
constexpr const char* kFcitx5Profile = R"([Groups/0]
Name=Default
Default Layout=us
DefaultIM=pinyin

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=pinyin
Layout=

[GroupOrder]
0=Default
)";

// The calls of the GTK modules that carry the caret: fcitx5's (the second form adds the scale)
// and ibus's; and the bus's own name changes, which show that the watch is listening.
const std::vector<std::string> kFcitx5CursorRules = {
    "type='method_call',interface='org.fcitx.Fcitx.InputContext1',member='SetCursorRect'",
    "type='method_call',interface='org.fcitx.Fcitx.InputContext1',member='SetCursorRectV2'"};
const std::vector<std::string> kIBusCursorRules = {
    "type='method_call',interface='org.freedesktop.IBus.InputContext',member='"
    "SetCursorLocation'"};
const std::string kNameChangeRule =
    "type='signal',interface='org.freedesktop.DBus',member='NameOwnerChanged'";

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

std::string Trimmed(const std::string& text) {
    const std::size_t end = text.find_last_not_of(" \n");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

InputMethod::InputMethod(GuiSession& session, InputMethodKind kind)
    : m_session(session), m_kind(kind) {
    StartBus();
    if (kind == InputMethodKind::Fcitx5) {
        StartFcitx5();
    } else {
        StartIBus();
    }
}

EnvOverrides InputMethod::ProgramEnvironment() const {
    const std::string name = m_kind == InputMethodKind::Fcitx5 ? "fcitx" : "ibus";
    return {{"GTK_IM_MODULE", name}, {"XMODIFIERS", "@im=" + name}};
}

ToolResult InputMethod::Tool(const std::vector<std::string>& argv) {
    return m_session.RunTool(argv, 20s);
}

void InputMethod::StartBus() {
    // The address every program of the session is given, which no one listens on until now.
    std::string address;
    for (const std::string& entry : m_session.Environment()) {
        if (entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0) {
            address = entry.substr(entry.find('=') + 1);
        }
    }
    const std::string config = m_session.WorkDir() + "/session-bus.conf";
    WriteFile(config, ReplaceAll(kBusConfig, "%ADDRESS%", address));
    Program& bus =
        m_session.Launch("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address"});
    if (!bus.WaitForLine(std::regex("^unix:"), kStartTimeout, Stream::Stdout)) {
        throw std::runtime_error("the session bus did not come up: " + bus.Stderr());
    }
}

void InputMethod::StartFcitx5() {
    std::filesystem::create_directories(m_session.ConfigHome() + "/fcitx5");
    WriteFile(m_session.ConfigHome() + "/fcitx5/profile", kFcitx5Profile);
    m_daemon = &m_session.Launch("fcitx5", {"--disable=wayland,waylandim"});
    // The engine loads its dictionaries at start, the remote control answers once the daemon
    // is on the bus.
    if (!m_daemon->WaitForLine(std::regex("Loaded addon pinyin"), kStartTimeout) ||
        !WaitUntil([&] { return Tool({"fcitx5-remote"}).exitCode == 0; }, kStartTimeout)) {
        throw std::runtime_error("fcitx5 did not come up: " + m_daemon->Stderr());
    }
    StartWatch({"--session"}, kFcitx5CursorRules,
               {"dbus-send", "--session", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                "org.freedesktop.DBus.GetId"});
}

void InputMethod::StartIBus() {
    // The panel draws the candidate window; the engine reads its settings through the
    // in-memory configuration service and finds no user settings.
    m_daemon = &m_session.Launch(
        "ibus-daemon", {"--panel=/usr/libexec/ibus-ui-gtk3", "--config=/usr/libexec/ibus-memconf",
                        "--emoji-extension=disable", "--verbose"});
    std::string address;
    const bool up = WaitUntil(
        [&] {
            const ToolResult answer = Tool({"ibus", "address"});
            address = Trimmed(answer.output);
            return answer.exitCode == 0 && address.rfind("unix:", 0) == 0 &&
                   Tool({"ibus", "engine"}).exitCode == 0;
        },
        kStartTimeout, 200ms);
    if (!up || !m_session.FindWindow({.className = "ibus-ui-gtk3"}, kStartTimeout)) {
        throw std::runtime_error("ibus did not come up: " + m_daemon->Stderr());
    }
    StartWatch({"--address", address}, kIBusCursorRules, {"ibus", "engine"});
}

void InputMethod::StartWatch(const std::vector<std::string>& bus,
                             const std::vector<std::string>& rules,
                             const std::vector<std::string>& client) {
    std::vector<std::string> args = bus;
    args.insert(args.end(), rules.begin(), rules.end());
    args.push_back(kNameChangeRule);
    m_watch = &m_session.Launch("dbus-monitor", args);
    // A client that comes and goes shows that the watch is listening.
    const bool listening = WaitUntil(
        [&] {
            Tool(client);
            return m_watch->Stdout().find("NameOwnerChanged") != std::string::npos;
        },
        kStartTimeout, 200ms);
    if (!listening) {
        throw std::runtime_error("dbus-monitor did not start: " + m_watch->Stderr());
    }
}

bool InputMethod::SwitchToPinyin() {
    if (m_kind == InputMethodKind::IBus) {
        // The command's exit code says nothing here (ibus 1.5.27 gives 1 on success too): the
        // engine it reads back does.
        Tool({"ibus", "engine", "libpinyin"});
        return WaitUntil([&] { return Trimmed(Tool({"ibus", "engine"}).output) == "libpinyin"; });
    }
    // fcitx5-remote acts on the focused input context: 0 while none has the focus, 1 off, 2 on.
    if (!WaitUntil([&] { return Trimmed(Tool({"fcitx5-remote"}).output) != "0"; })) {
        return false;
    }
    return Tool({"fcitx5-remote", "-o"}).exitCode == 0 &&
           WaitUntil([&] { return Trimmed(Tool({"fcitx5-remote"}).output) == "2"; });
}

std::vector<Rect> InputMethod::CursorRects() const {
    // dbus-monitor prints a call as its header line, then one line per argument.
    static const std::regex call(
        "member=(SetCursorRect|SetCursorRectV2|SetCursorLocation)\n"
        "\\s*int32 (-?[0-9]+)\n\\s*int32 (-?[0-9]+)\n\\s*int32 (-?[0-9]+)\n\\s*int32 (-?[0-9]+)\n");
    const std::string seen = m_watch->Stdout();
    std::vector<Rect> rects;
    for (auto it = std::sregex_iterator(seen.begin(), seen.end(), call);
         it != std::sregex_iterator(); ++it) {
        rects.push_back(
            {std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4]), std::stoi((*it)[5])});
    }
    return rects;
}

std::optional<WindowId> InputMethod::CandidateWindow() {
    const std::string owner = m_kind == InputMethodKind::Fcitx5 ? "fcitx" : "ibus-ui-gtk3";
    // The daemons' other windows are unmapped or icon-sized.
    for (WindowId w : m_session.FindWindows({.className = owner, .viewableOnly = true})) {
        const auto area = m_session.Geometry(w);
        if (area && area->width > 32 && area->height > 16) {
            return w;
        }
    }
    return std::nullopt;
}

}  // namespace gui_rig
