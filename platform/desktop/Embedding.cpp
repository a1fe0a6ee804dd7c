/*
 * Wraps a GTK socket and plug for XEmbed. Each widget is held by a sunk reference, so it lives
 * until the destructor however containers treat it. Both ids come from X windows, so Id gives none
 * until the widget is realized.
 */
#include "platform/desktop/Embedding.h"

#include <gtk/gtkx.h>

#include <cstdint>

namespace platform {

EmbedSocket::EmbedSocket() : m_socket(gtk_socket_new()) {
    g_object_ref_sink(m_socket);
    // TRUE keeps the socket when its plug goes, so a new host can come into the same place.
    m_signals.push_back(SignalConnection::Connect<gboolean(GtkSocket*)>(
        m_socket, "plug-removed", TRUE, [this](GtkSocket*) {
            // A copy, so the handler may replace itself while it runs.
            std::function<void()> handler = m_onPlugRemoved;
            if (handler) {
                handler();
            }
            return TRUE;
        }));
}

EmbedSocket::~EmbedSocket() {
    // Disconnected first, so a plug-removed emitted while the widget is destroyed never reaches
    // this half-destroyed object.
    m_signals.clear();
    // Destroy detaches the widget from any parent; the unref then drops the reference taken at
    // construction.
    gtk_widget_destroy(m_socket);
    g_object_unref(m_socket);
}

XWindowId EmbedSocket::Id() const {
    return gtk_widget_get_realized(m_socket)
               ? XWindowId(static_cast<std::uint32_t>(gtk_socket_get_id(GTK_SOCKET(m_socket))))
               : XWindowId();
}

bool EmbedSocket::HasPlug() const {
    return gtk_socket_get_plug_window(GTK_SOCKET(m_socket)) != nullptr;
}

void EmbedSocket::SizePlugAnew() {
    GdkWindow* plug = gtk_socket_get_plug_window(GTK_SOCKET(m_socket));
    if (plug == nullptr) {
        return;
    }
    const int width = gtk_widget_get_allocated_width(m_socket);
    const int height = gtk_widget_get_allocated_height(m_socket);
    // The one-pixel-taller step forces a real size change the plug must see. For example, a socket
    // of 800x600 gives the plug 800x601 and then 800x600.
    gdk_window_move_resize(plug, 0, 0, width, height + 1);
    gdk_window_move_resize(plug, 0, 0, width, height);
}

EmbedPlug::EmbedPlug(XWindowId socketId) : m_plug(gtk_plug_new(socketId.Value())) {
    g_object_ref_sink(m_plug);
}

EmbedPlug::~EmbedPlug() {
    gtk_widget_destroy(m_plug);
    g_object_unref(m_plug);
}

XWindowId EmbedPlug::Id() const {
    return gtk_widget_get_realized(m_plug)
               ? XWindowId(static_cast<std::uint32_t>(gtk_plug_get_id(GTK_PLUG(m_plug))))
               : XWindowId();
}

bool EmbedPlug::IsEmbedded() const {
    return gtk_plug_get_embedded(GTK_PLUG(m_plug)) == TRUE;
}

}  // namespace platform
