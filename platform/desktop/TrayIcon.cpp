// GtkStatusIcon is deprecated in GTK 3 but the only GTK 3 icon of the notification area with a
// left-click action; the other ways need a desktop service that plain X11 desktops lack.
#define GDK_DISABLE_DEPRECATION_WARNINGS
#include "platform/desktop/TrayIcon.h"

#include <gtk/gtk.h>

#include "platform/GLibHandles.h"
#include "platform/SignalConnection.h"

namespace platform {

struct TrayIcon::Icon {
    GObjectPtr<GtkStatusIcon> status;
    std::function<void()> onActivate;
    std::vector<MenuItem> items;
    int menuOffsetX = 0;
    std::vector<SignalConnection> signals;
    std::vector<SignalConnection> menuSignals;  // of the menu's items; go with the menu
    GtkWidget* menu = nullptr;                  // owned through the reference taken when made

    ~Icon() {
        signals.clear();
        DropMenu();
    }

    void DropMenu() {
        menuSignals.clear();
        if (menu != nullptr) {
            gtk_widget_destroy(menu);
            g_object_unref(menu);
            menu = nullptr;
        }
    }

    void PopUpMenu() {
        if (items.empty()) {
            return;
        }
        DropMenu();
        menu = gtk_menu_new();
        g_object_ref_sink(menu);
        for (std::size_t i = 0; i < items.size(); ++i) {
            GtkWidget* item = gtk_menu_item_new_with_label(items[i].text.c_str());
            menuSignals.push_back(SignalConnection::Connect<void(GtkMenuItem*)>(
                item, "activate", [this, i](GtkMenuItem*) {
                    std::function<void()> action = items[i].action;
                    if (action) {
                        action();
                    }
                }));
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
            gtk_widget_show(item);
        }
        // At the pointer, moved sideways by the offset, on the screen's root window.
        GdkDisplay* display = gdk_display_get_default();
        GdkSeat* seat = gdk_display_get_default_seat(display);
        GdkScreen* screen = nullptr;
        int x = 0;
        int y = 0;
        gdk_device_get_position(gdk_seat_get_pointer(seat), &screen, &x, &y);
        GdkWindow* root = gdk_screen_get_root_window(screen);
        const GdkRectangle at{x + menuOffsetX, y, 1, 1};
        // A menu that does not fit is pushed back onto the screen, never flipped to the
        // anchor's other side.
        g_object_set(menu, "anchor-hints",
                     static_cast<GdkAnchorHints>(GDK_ANCHOR_SLIDE | GDK_ANCHOR_RESIZE), nullptr);
        gtk_menu_popup_at_rect(GTK_MENU(menu), root, &at, GDK_GRAVITY_NORTH_WEST,
                               GDK_GRAVITY_NORTH_WEST, nullptr);
    }
};

TrayIcon::TrayIcon(const unsigned char* pngBytes, std::size_t size, const std::string& tip)
    : m_icon(std::make_unique<Icon>()) {
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    GdkPixbuf* picture = nullptr;
    if (loader && gdk_pixbuf_loader_write(loader.get(), pngBytes, size, nullptr) &&
        gdk_pixbuf_loader_close(loader.get(), nullptr)) {
        picture = gdk_pixbuf_loader_get_pixbuf(loader.get());
    }
    m_icon->status = GObjectPtr<GtkStatusIcon>(
        picture != nullptr ? gtk_status_icon_new_from_pixbuf(picture)
                           : gtk_status_icon_new_from_icon_name("applications-games"));
    GtkStatusIcon* status = m_icon->status.get();
    gtk_status_icon_set_tooltip_text(status, tip.c_str());
    gtk_status_icon_set_title(status, tip.c_str());
    Icon* icon = m_icon.get();
    icon->signals.push_back(
        SignalConnection::Connect<void(GtkStatusIcon*)>(status, "activate", [icon](GtkStatusIcon*) {
            std::function<void()> handler = icon->onActivate;
            if (handler) {
                handler();
            }
        }));
    icon->signals.push_back(SignalConnection::Connect<void(GtkStatusIcon*, guint, guint32)>(
        status, "popup-menu", [icon](GtkStatusIcon*, guint, guint32) { icon->PopUpMenu(); }));
    gtk_status_icon_set_visible(status, TRUE);
}

TrayIcon::~TrayIcon() {
    Remove();
}

void TrayIcon::SetActivateHandler(std::function<void()> handler) {
    m_icon->onActivate = std::move(handler);
}

void TrayIcon::SetMenu(std::vector<MenuItem> items, int menuOffsetX) {
    m_icon->items = std::move(items);
    m_icon->menuOffsetX = menuOffsetX;
}

void TrayIcon::Remove() {
    if (m_icon->status) {
        gtk_status_icon_set_visible(m_icon->status.get(), FALSE);
    }
}

bool TrayIcon::IsShown() const {
    return m_icon->status && gtk_status_icon_get_visible(m_icon->status.get());
}

bool TrayIcon::IsInTray() const {
    return IsShown() && gtk_status_icon_is_embedded(m_icon->status.get());
}

}  // namespace platform
