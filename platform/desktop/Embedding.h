#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <vector>

#include "platform/SignalConnection.h"
#include "platform/XWindowId.h"

// A window of another process shown inside one of ours (XEmbed): the launcher holds a socket,
// the game host puts its window into it as a plug. The plug always has the socket's size.

namespace platform {

// The holding side: a widget the owner places and sizes in its window.
class EmbedSocket {
public:
    EmbedSocket();
    EmbedSocket(const EmbedSocket&) = delete;
    EmbedSocket& operator=(const EmbedSocket&) = delete;
    ~EmbedSocket();

    GtkWidget* Widget() const { return m_socket; }
    // The id another process embeds into; none until the widget is in a realized window.
    XWindowId Id() const;
    // Whether a plug is in the socket now.
    bool HasPlug() const;
    // Gives the plug the socket's size again, through a size that changes: after a change of
    // scale the plug's process takes its unchanged size for its size in the old window pixels.
    void SizePlugAnew();

    // Called when the embedded window goes (its process closed it, ended or died). The socket
    // stays, ready for another plug.
    void SetPlugRemovedHandler(std::function<void()> handler) {
        m_onPlugRemoved = std::move(handler);
    }

private:
    GtkWidget* m_socket;  // owned through the reference taken at construction
    std::function<void()> m_onPlugRemoved;
    std::vector<SignalConnection> m_signals;
};

// The embedded side: a top-level window of this process that lives in the socket socketId of
// another process.
class EmbedPlug {
public:
    explicit EmbedPlug(XWindowId socketId);
    EmbedPlug(const EmbedPlug&) = delete;
    EmbedPlug& operator=(const EmbedPlug&) = delete;
    ~EmbedPlug();

    // The plug's window (a GtkWindow); the owner adds its content.
    GtkWidget* Widget() const { return m_plug; }
    // The plug's own X window id, once realized; none before.
    XWindowId Id() const;
    // Whether the socket has taken the plug.
    bool IsEmbedded() const;

private:
    GtkWidget* m_plug;
};

}  // namespace platform
