#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

namespace platform {

class GlobalHotkeys;
class PortalShortcut;

// One key for the whole desktop, meant to reach this process whichever program has the focus.
// On an X11 session it is a key grab (GlobalHotkeys). On a Wayland session the program still
// runs on XWayland, whose grabs see keys only while one of its own windows has the focus: there
// the desktop portal's global shortcut is asked for (PortalShortcut), and once the desktop has
// bound it (after the player confirmed it, where the desktop asks) the grab is given back, so
// that one press is one report. Where the portal offers no global shortcuts, or will not bind
// this one, or ends it later, the grab holds. One debug line tells which is used and why.
class DesktopHotkey {
public:
    struct Key {
        unsigned modifiers = 0;   // the kHotkeyMod flags of GlobalHotkeys.h
        unsigned virtualKey = 0;  // a code of the hotkey name table
        std::string name;         // the shortcut's id for the portal, and in the debug lines
        std::string description;  // what the desktop shows the player of it
    };

    // Takes the key at once; parent (may be null) is the window a desktop's confirmation
    // belongs to. pressed runs on the main thread on each press; it may destroy this object.
    DesktopHotkey(Key key, GtkWindow* parent, std::function<void()> pressed);
    DesktopHotkey(const DesktopHotkey&) = delete;
    DesktopHotkey& operator=(const DesktopHotkey&) = delete;
    // Gives the key back, grab and portal session alike.
    ~DesktopHotkey();

    // Whether a key grab holds the key now: false while the portal's shortcut stands in for it,
    // and when another program holds the key.
    bool Grabbed() const { return m_grabbed; }

private:
    void Grab();
    void Log(const std::string& what) const;

    Key m_key;
    std::function<void()> m_pressed;
    std::unique_ptr<GlobalHotkeys> m_grabs;
    bool m_grabbed = false;
    std::unique_ptr<PortalShortcut> m_portal;
};

}  // namespace platform
