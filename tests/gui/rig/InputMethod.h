#pragma once

// A Chinese input method on a GUI session, as a player's desktop has one: a private session bus
// (no user configuration, only the session's own address), the input method's daemon with its
// pinyin engine installed but off, and a watch on the bus that carries what the programs' GTK
// input-method modules tell the daemon about the caret.
//
//     gui_rig::InputMethod im(session, gui_rig::InputMethodKind::Fcitx5);
//     Program& app = session.Launch(ORVENNA_EXE, {"1"}, im.ProgramEnvironment());
//     ... give a text field the focus ...
//     im.SwitchToPinyin();
//     session.TypeText("nihao");            // the candidate window opens
//     auto carets = im.CursorRects();       // where the field's caret is, as the daemon heard
//     auto list = im.CandidateWindow();
//     session.Key("space");                 // commits 你好
//
// fcitx5 (its pinyin engine from fcitx5-chinese-addons, the GTK 3 module of
// fcitx5-frontend-gtk3) keeps its profile in the session's XDG config folder and talks to the
// programs over the session bus; ibus (ibus-libpinyin, ibus-gtk3) runs its own bus, with the
// in-memory configuration service and the GTK 3 panel that draws its candidate window.

#include <optional>
#include <string>
#include <vector>

#include "gui/rig/GuiSession.h"

namespace gui_rig {

enum class InputMethodKind { Fcitx5, IBus };

class InputMethod {
public:
    // Brings up the bus, the daemon and the watch, and waits until the engine can be switched
    // on. Throws std::runtime_error when a part does not come up.
    InputMethod(GuiSession& session, InputMethodKind kind);
    InputMethod(const InputMethod&) = delete;
    InputMethod& operator=(const InputMethod&) = delete;

    InputMethodKind Kind() const { return m_kind; }
    // What a program needs to type through this input method: the GTK module and the XIM name.
    EnvOverrides ProgramEnvironment() const;

    // Switches pinyin on for the input context that has the focus now (fcitx5) or for every
    // context (ibus's global engine), and waits until the daemon says it is on.
    bool SwitchToPinyin();

    // The cursor rectangles the programs' input-method modules reported to the daemon, oldest
    // first, in root-window coordinates as the modules send them.
    std::vector<Rect> CursorRects() const;
    // The daemon's candidate window while it is on the screen.
    std::optional<WindowId> CandidateWindow();

private:
    void StartBus();
    void StartFcitx5();
    void StartIBus();
    // Watches the bus (dbus-monitor's bus arguments) for calls that match rules; client is a
    // tool that connects to that bus, whose coming shows the watch listening.
    void StartWatch(const std::vector<std::string>& bus, const std::vector<std::string>& rules,
                    const std::vector<std::string>& client);
    ToolResult Tool(const std::vector<std::string>& argv);

    GuiSession& m_session;
    InputMethodKind m_kind;
    Program* m_daemon = nullptr;
    Program* m_watch = nullptr;
};

}  // namespace gui_rig
