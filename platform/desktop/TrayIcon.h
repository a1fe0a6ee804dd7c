#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// An icon in the desktop's notification area (the system tray) with a tip, a left-click action
// and a menu on the right button. The icon goes when this goes.
//
// Where a StatusNotifierWatcher is on the session bus (KDE, GNOME with its usual extension,
// XFCE, most Wayland panels), it is an item the panel draws, with its menu exported over the
// bus: the panel places that menu itself. Elsewhere it is a small window an X11 system tray
// embeds (XEmbed), with our own menu at the pointer. Which one follows the desktop while the
// program runs; the icon comes a moment after this is made, once the session bus has answered.
class TrayIcon {
public:
    struct MenuItem {
        std::string text;
        std::function<void()> action;
    };

    // pngBytes is the icon's picture (a PNG file's bytes); tip shows when the pointer rests on it.
    TrayIcon(const unsigned char* pngBytes, std::size_t size, const std::string& tip);
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;
    ~TrayIcon();

    void SetActivateHandler(std::function<void()> handler);
    // The right button opens a menu of items with its left edge menuOffsetX pixels from the
    // pointer (negative: left of it), where the program places the menu itself; a panel that
    // shows an exported menu places it as it likes.
    void SetMenu(std::vector<MenuItem> items, int menuOffsetX);

    // Removes the icon now (it is also removed when this goes).
    void Remove();
    bool IsShown() const;
    // Whether a tray shows the icon now: false where the desktop has no tray (or none has
    // taken the icon yet: no X11 tray embedded it, or no watcher registered the item) and after
    // Remove.
    bool IsInTray() const;

private:
    struct Icon;
    std::unique_ptr<Icon> m_icon;
};

}  // namespace platform
