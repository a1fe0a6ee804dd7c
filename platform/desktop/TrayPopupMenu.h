#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "platform/SignalConnection.h"
#include "platform/desktop/TrayIconContent.h"

namespace platform {

// The tray icon's menu as the program draws it itself: a GTK popup menu of the content's items.
class TrayPopupMenu {
public:
    struct ScreenPoint {
        int x = 0;
        int y = 0;
    };

    TrayPopupMenu() = default;
    TrayPopupMenu(const TrayPopupMenu&) = delete;
    TrayPopupMenu& operator=(const TrayPopupMenu&) = delete;
    ~TrayPopupMenu() { Drop(); }

    // Opens the menu of content's items with its top left corner at the point (the pointer's
    // place when there is none) moved sideways by content.menuOffsetX. Nothing without items.
    // content must outlive the menu.
    void PopUp(const TrayIconContent& content, std::optional<ScreenPoint> at = std::nullopt);

private:
    void Drop();

    std::vector<SignalConnection> m_itemSignals;  // go with the menu
    GtkWidget* m_menu = nullptr;                  // owned through the reference taken when made
};

}  // namespace platform
