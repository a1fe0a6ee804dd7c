#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/GLibHandles.h"
#include "platform/desktop/TrayIcon.h"

namespace platform {

// What the tray icon shows and does, whichever kind of icon shows it. The icons read it when
// they need it: the menu and the handlers may be set after the icon came.
struct TrayIconContent {
    GObjectPtr<GdkPixbuf> picture;  // empty when the icon's bytes were no picture
    std::string tip;
    std::function<void()> onActivate;
    std::vector<TrayIcon::MenuItem> items;
    int menuOffsetX = 0;

    // Each runs a copy of the handler: a handler may set new ones, or remove the icon.
    void Activate() const {
        const std::function<void()> handler = onActivate;
        if (handler) {
            handler();
        }
    }
    void RunItem(std::size_t index) const {
        if (index >= items.size()) {
            return;
        }
        const std::function<void()> action = items[index].action;
        if (action) {
            action();
        }
    }
};

// The icon of one kind, as the tray icon holds it.
class TrayIconOfKind {
public:
    virtual ~TrayIconOfKind() = default;
    // The content's menu items were replaced.
    virtual void MenuChanged() {}
    // Takes the icon off the desktop for good; the object stays until it is destroyed, since
    // this may be called from one of its own menu's items.
    virtual void Remove() = 0;
    // Whether the icon is offered (not removed).
    virtual bool IsShown() const = 0;
    // Whether the desktop has taken it: a tray embedded it, or the watcher registered it.
    virtual bool IsInTray() const = 0;
};

}  // namespace platform
