#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// An icon in the desktop's notification area (the system tray) with a tip, a left-click action
// and a menu on the right button. The icon goes when this goes.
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
    // pointer (negative: left of it).
    void SetMenu(std::vector<MenuItem> items, int menuOffsetX);

    // Removes the icon now (it is also removed when this goes).
    void Remove();
    bool IsShown() const;
    // Whether a tray shows the icon now: false where the desktop has no tray (or none has
    // taken the icon yet) and after Remove.
    bool IsInTray() const;

private:
    struct Icon;
    std::unique_ptr<Icon> m_icon;
};

}  // namespace platform
