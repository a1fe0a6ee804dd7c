#include "platform/desktop/TrayPopupMenu.h"

#include <memory>

namespace platform {
namespace {

struct GdkEventDeleter {
    void operator()(GdkEvent* event) const { gdk_event_free(event); }
};
using GdkEventPtr = std::unique_ptr<GdkEvent, GdkEventDeleter>;

// A menu opened on a call over the session bus has no click of its own, and GTK wants one to
// take the pointer and the keyboard with: a right-button press of now, on window.
GdkEventPtr TriggerPress(GdkWindow* window, GdkDevice* pointer, int x, int y) {
    GdkEventPtr event(gdk_event_new(GDK_BUTTON_PRESS));
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.send_event = TRUE;
    event->button.time = gtk_get_current_event_time();
    event->button.x = x;
    event->button.y = y;
    event->button.x_root = x;
    event->button.y_root = y;
    event->button.button = GDK_BUTTON_SECONDARY;
    gdk_event_set_device(event.get(), pointer);
    return event;
}

}  // namespace

void TrayPopupMenu::Drop() {
    m_itemSignals.clear();
    if (m_menu != nullptr) {
        gtk_widget_destroy(m_menu);
        g_object_unref(m_menu);
        m_menu = nullptr;
    }
}

void TrayPopupMenu::PopUp(const TrayIconContent& content, std::optional<ScreenPoint> at) {
    if (content.items.empty()) {
        return;
    }
    Drop();
    m_menu = gtk_menu_new();
    g_object_ref_sink(m_menu);
    for (std::size_t i = 0; i < content.items.size(); ++i) {
        GtkWidget* item = gtk_menu_item_new_with_label(content.items[i].text.c_str());
        m_itemSignals.push_back(SignalConnection::Connect<void(GtkMenuItem*)>(
            item, "activate", [&content, i](GtkMenuItem*) { content.RunItem(i); }));
        gtk_menu_shell_append(GTK_MENU_SHELL(m_menu), item);
        gtk_widget_show(item);
    }
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    GdkScreen* screen = nullptr;
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, &screen, &x, &y);
    if (at) {
        x = at->x;
        y = at->y;
    }
    GdkWindow* root = gdk_screen_get_root_window(screen);
    // A click on the icon is the current event; a panel's call has none.
    GdkEvent* current = gtk_get_current_event();
    const GdkEventPtr trigger(current != nullptr ? current
                                                 : TriggerPress(root, pointer, x, y).release());
    const GdkRectangle anchor{x + content.menuOffsetX, y, 1, 1};
    // A menu that does not fit is pushed back onto the screen, never flipped to the anchor's
    // other side.
    g_object_set(m_menu, "anchor-hints",
                 static_cast<GdkAnchorHints>(GDK_ANCHOR_SLIDE | GDK_ANCHOR_RESIZE), nullptr);
    gtk_menu_popup_at_rect(GTK_MENU(m_menu), root, &anchor, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, trigger.get());
}

}  // namespace platform
