// GtkStatusIcon is deprecated in GTK 3 but the only GTK 3 icon of an X11 tray with a
// left-click action.
#define GDK_DISABLE_DEPRECATION_WARNINGS
#include "platform/desktop/XEmbedTrayIcon.h"

#include <gtk/gtk.h>

namespace platform {

// The content is held by reference, so it must outlive this icon; the signal handlers below read
// it on every click.
XEmbedTrayIcon::XEmbedTrayIcon(const TrayIconContent& content) : m_content(content) {
    // Without a picture the themed icon name is the fallback, so an icon always exists.
    m_status = GObjectPtr<GtkStatusIcon>(
        content.picture ? gtk_status_icon_new_from_pixbuf(content.picture.get())
                        : gtk_status_icon_new_from_icon_name("applications-games"));
    GtkStatusIcon* status = m_status.get();
    gtk_status_icon_set_tooltip_text(status, content.tip.c_str());
    gtk_status_icon_set_title(status, content.tip.c_str());
    // Both handlers capture this; keeping their connections in m_signals ties them to this
    // object's lifetime.
    m_signals.push_back(SignalConnection::Connect<void(GtkStatusIcon*)>(
        status, "activate", [this](GtkStatusIcon*) { m_content.Activate(); }));
    m_signals.push_back(SignalConnection::Connect<void(GtkStatusIcon*, guint, guint32)>(
        status, "popup-menu", [this](GtkStatusIcon*, guint, guint32) { m_menu.PopUp(m_content); }));
    gtk_status_icon_set_visible(status, TRUE);
}

XEmbedTrayIcon::~XEmbedTrayIcon() {
    // Disconnecting first means no click can reach the captured this while the icon is being
    // hidden and destroyed.
    m_signals.clear();
    Remove();
}

void XEmbedTrayIcon::Remove() {
    gtk_status_icon_set_visible(m_status.get(), FALSE);
}

bool XEmbedTrayIcon::IsShown() const {
    return gtk_status_icon_get_visible(m_status.get()) == TRUE;
}

bool XEmbedTrayIcon::IsInTray() const {
    // Visible alone is not enough: it counts only once a tray has actually embedded the icon.
    return IsShown() && gtk_status_icon_is_embedded(m_status.get());
}

}  // namespace platform
