#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {

// One global shortcut bound through the desktop portal (org.freedesktop.portal.Desktop on the
// session bus, its GlobalShortcuts interface): the desktop reports the shortcut to this process
// whichever program has the focus, Wayland ones included. The desktop may ask the player to
// confirm it first, and the player may choose another key there. Everything happens on the main
// thread, asynchronously; every handler runs from the main loop, never from a call here.
class PortalShortcut {
public:
    struct Shortcut {
        std::string id;                // the application's own name for it
        std::string description;       // what the desktop shows the player
        std::string preferredTrigger;  // e.g. "CTRL+ALT+z" (platform/ShortcutTrigger.h)
    };
    struct Handlers {
        // The desktop bound the shortcut; the trigger it describes, when it tells one.
        std::function<void(const std::string& triggerDescription)> bound;
        // The shortcut cannot be had, or the desktop ended it after binding it; why, in words.
        // Nothing more comes after it.
        std::function<void(const std::string& reason)> failed;
        // The player pressed the shortcut.
        std::function<void()> activated;
    };

    // Starts at once: asks the portal whether it offers global shortcuts, creates a session
    // and binds shortcut in it. parentWindow names the window a confirmation belongs to, as
    // the portal takes it ("x11:<hex XID>"), or is empty.
    PortalShortcut(Shortcut shortcut, std::string parentWindow, Handlers handlers);
    PortalShortcut(const PortalShortcut&) = delete;
    PortalShortcut& operator=(const PortalShortcut&) = delete;
    // Closes the session (the desktop then forgets the shortcut); no handler runs any more.
    ~PortalShortcut();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace platform
