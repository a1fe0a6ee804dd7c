#pragma once

// The desktop portal's global shortcuts as a desktop offers them, on a GUI session: a private
// session bus at the address the rig gives every program (StartSessionBus, once per session),
// and on it a stand-in for the portal (rig/shortcuts_portal.py) that binds what it is asked to,
// prints each step, and presses the bound shortcuts when told to:
//
//     gui_rig::StartSessionBus(session);
//     gui_rig::ShortcutsPortal portal(session);            // or {"--refuse-bind", "1"}
//     Program& app = session.Launch(...);
//     auto bound = portal.WaitFor("bind\t");  // "bind\tID\tDESCRIPTION\tTRIGGER\tPARENT"
//     portal.Activate();                                    // Activated for every bound one

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "gui/rig/GuiSession.h"

namespace gui_rig {

// Starts dbus-daemon on the session's bus address and waits until it listens. Throws
// std::runtime_error when it does not come up.
Program& StartSessionBus(GuiSession& session);

class ShortcutsPortal {
public:
    // Starts the stand-in with options (see the script) and waits until it owns the portal's
    // name. Throws std::runtime_error when it does not.
    explicit ShortcutsPortal(GuiSession& session, const std::vector<std::string>& options = {});

    Program& Process() { return *m_process; }
    // The first line of the stand-in's from since on that starts with prefix, within timeout.
    std::optional<std::string> WaitFor(const std::string& prefix, OutputMark since = {},
                                       std::chrono::milliseconds timeout = 30s);
    // Presses every bound shortcut once (Activated, then Deactivated) and waits until the
    // stand-in has sent the signals.
    bool Activate();
    // Ends every session from the desktop's side, as a desktop that drops the shortcuts does.
    bool EndSessions();
    // Ends the stand-in; its name is free again once this returns.
    void Stop();

private:
    Program* m_process = nullptr;
};

}  // namespace gui_rig
